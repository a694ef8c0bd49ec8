// How tests drive the stand-in chat client: WM_COPYDATA commands to its
// hidden control window, one registered query, and a log of every line
// the rooms receive.
#pragma once

namespace vulser::standin {

// The control window's class; its owner is found by process id.
inline constexpr char kControlClass[] = "tovrek-vulser.standin";

// WM_COPYDATA commands (dwData); the data is text as described, and the
// answer is 1 when the command was carried out.
enum Command : unsigned {
  kOpen = 1,        // "NAME CLASS...": a document on top with children of those classes, in order
  kFront = 2,       // "NAME": that document comes to the top
  kClose = 3,       // "NAME"
  kQuit = 4,        // the client ends
  kType = 5,        // bytes: posted to the top document's input box as WM_CHAR, one each, or
                    // WM_IME_CHAR, one for each double-byte character
  kOverReport = 6,  // "N": that box answers WM_GETTEXTLENGTH with N more than it copies
  // Another add-on of the client, the old way: "on" subclasses the top
  // document's input box with a procedure that passes everything on,
  // keeping the one it found; "fader" one that fades each typed line over
  // black, as bare as a fader can be; "off" puts the one it found back,
  // whatever came since.
  kAddOn = 7,
};

// Sent to the control window: how many typed characters the input boxes
// have yet to handle.
inline constexpr char kPendingMessage[] = "tovrek-vulser.standin.pending";

// The log, the file named by the program's argument after the options
// (standin-client [--room NAME] [LOG]): one line per chat line a room
// received, "NAME HEX MICROS": two upper-case hex digits per byte, and how
// long a typed Enter took from being posted to reaching the box (-1 for a
// line the program sent). A key (WM_CHAR) that reached an input box's
// procedure after the box had ended is logged as a line of the room
// kAfterEnd: nobody may hand a box a key once it is gone.
inline constexpr char kAfterEnd[] = "(after-end)";

}  // namespace vulser::standin
