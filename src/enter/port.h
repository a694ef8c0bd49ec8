// What the engine inside the chat client (engine.h) needs of the
// platform, as a concept that both of its ports satisfy (the hook DLL's
// Win32Port and the in-memory desktop's SimPort), with the names and
// limits they share. Plain C++ with no system types.
#pragma once

#include "enter/box_state.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vulser::enter {

// A window handle's value.
using Window = std::uint64_t;

// How long the client waits on us. The reports of one Enter must be taken
// within kTakeReportMs in all; then the client waits until the handlers are
// done, while our program lives and keeps taking messages (checked every
// kHungPollMs), for kReportLimitMs at the most, not counting the time the
// user reads a message box the handlers asked for. Our program must confirm
// a watch within kConfirmWaitMs. A program of ours that lets one of these
// waits run out is frozen to the client and costs it no wait after that:
// nothing the client would wait for is sent to it until it sends back a
// token it is posted (again every kFrozenReminderMs while it is asked for
// something), which it takes once it runs again.
inline constexpr unsigned kTakeReportMs = 2000;
inline constexpr unsigned kReportLimitMs = 5000;
inline constexpr unsigned kHungPollMs = 100;
inline constexpr unsigned kConfirmWaitMs = 2000;
inline constexpr unsigned kFrozenReminderMs = 1000;

// The longest line faded in the client, in characters: the room's input
// box takes 92 from the keyboard; this leaves room for text that other
// programs put there. A longer line goes out as typed.
inline constexpr std::size_t kMaxFadedLine = 1024;

// More programs of ours than will ever watch one box or be frozen at once,
// more boxes than one thread of the client will ever show, more threads of
// the client with boxes of ours than it will ever have, and more layers of
// our subclass than one box will ever need (another add-on cutting ours out
// of its chain, and ours going on top again, each time).
inline constexpr int kMaxWatchers = 4;
inline constexpr int kMaxBoxes = 32;
inline constexpr int kMaxFrozen = 4;
inline constexpr int kMaxThreads = 8;
inline constexpr int kMaxLayers = 4;

enum class ReadResult { kRead, kTooLong, kFailed };
// What a program of ours answered to something the client sent it and
// waited on: yes, no, or nothing in time. A report counts as taken only
// when it was claimed, whatever the answer.
enum class Answer { kYes, kNo, kLate };
// One step of the wait for a report's end: the program is gone (or the
// wait failed), the step's time ran out, or a message sent to the client's
// thread was served.
enum class WaitStep { kGone, kTimeout, kServed };
// What reaches a box: its Enter, or anything else. Its last message is
// nothing special: anyone can send it, and the box lives on. The box is gone
// when the window system says so.
enum class Message { kEnter, kOther };

template <class Handles>
struct Watcher {
  Window controller = 0;  // 0: a free slot
  std::uint32_t process = 0;
  std::uint32_t number = 0;  // of the watch: an unwatch must carry it
  std::uint32_t order = 0;   // when it came: the newest hears the Enter first
  bool active = false;       // false once unwatched; the slot is freed when the box is quiet
  bool faded = false;        // its line was faded here: it hears of it once the box has the Enter
  bool heard = false;        // its program has said what it wants here
  Keys keys{};               // given to its program alone
  std::uint64_t serial = 0;  // of what its program said last
  BoxState state{};
  Handles handles{};
};

// What the engine needs of the system, for the boxes of one thread of the
// client.
template <class P>
concept EnterPort = requires(P& port, const P& asked, typename P::Handles& handles, const typename P::Handles& held,
                             typename P::BoxData& data, const typename P::BoxData& kept, typename P::Text& text,
                             const Watcher<typename P::Handles>& watcher, Secret& secret, const Keys& keys,
                             std::uint64_t& token, Window window, std::uint32_t number, unsigned waitMs) {
  // What it opens of a program of ours (its process), what it keeps of a
  // box it subclassed, and a block for one line's text, taken from the port.
  typename P::Handles;
  typename P::BoxData;
  requires std::constructible_from<typename P::Text, P&>;
  { text.View() } -> std::convertible_to<std::string_view>;
  { text.Reserve(std::size_t{}) } -> std::same_as<char*>;
  // Numbers nobody else can guess.
  { port.DrawSecret(secret) } -> std::same_as<bool>;
  { port.DrawToken(token) } -> std::same_as<bool>;
  // Asks the controller whether it asked for this watch (box, number),
  // handing it the watcher's keys and where to find this thread's service;
  // only our program can say yes.
  { port.Confirm(window, window, number, keys) } -> std::same_as<Answer>;
  // A program of ours (controller, process), still running; its end.
  { port.OpenProgram(window, number, handles) } -> std::same_as<bool>;
  port.CloseProgram(handles);
  { asked.ProgramEnded(held) } -> std::same_as<bool>;
  // Whether the window is there and still of that process: a handle of a
  // window that is gone may come back to anybody's new window.
  { port.StillTheirs(window, number) } -> std::same_as<bool>;
  // Our subclass put on the box (once more, on top, when the one we put
  // there no longer gets its messages; never on top of one of ours);
  // whether the newest we put there still gets them; whether a window
  // still exists.
  { port.Subclass(window, data) } -> std::same_as<bool>;
  { port.StillSubclassed(window, kept) } -> std::same_as<bool>;
  { port.IsWindow(window) } -> std::same_as<bool>;
  // The box's first character, and its whole text as UTF-8 (at most
  // kMaxFadedLine characters: longer is kTooLong); a text written into a
  // box, from UTF-8.
  { port.FirstChar(window) } -> std::same_as<char>;
  { port.ReadBox(window, text) } -> std::same_as<ReadResult>;
  port.WriteBox(window, std::string_view());
  // Whether a window is of this thread; into it, the 8-bit text our
  // program sent.
  { port.OwnWindow(window) } -> std::same_as<bool>;
  port.SetText(window, "");
  // The report (token, box) sent, taking at most `waitMs` (our program
  // claims it meanwhile, through the engine's Claim); one step of the wait
  // for the handlers' end, serving what our program sends meanwhile (Done
  // among it).
  { port.SendReport(watcher, std::uint64_t{}, window, waitMs) } -> std::same_as<Answer>;
  { port.Wait(watcher, waitMs) } -> std::same_as<WaitStep>;
  // Whether the program takes no messages at all (Windows' hung test).
  { port.Hung(watcher) } -> std::same_as<bool>;
  // Tells the program, with the watcher's notice key and not waited for,
  // that its line was faded in the box; and, through its controller
  // window, that it is frozen, with the token that thaws it.
  port.PostFaded(watcher);
  port.PostFrozen(window, std::uint64_t{});
  // A millisecond count that may wrap; the message box over a box (title,
  // text); one event of an Enter, for the record of tests.
  { port.Now() } -> std::same_as<std::uint32_t>;
  port.ShowMessage(window, L"", L"");
  port.Trace("");
};

}  // namespace vulser::enter
