// What our program and our DLL inside the chat client say to each other:
// the windows' classes, the WM_COPYDATA kinds and registered messages
// between them and what they carry, the DLL's names, and how long our
// program waits for each answer. Both sides include this header and
// nothing else of each other; how long the DLL waits on our program is the
// engine's (enter/port.h).
#pragma once

#include "enter/box_state.h"

#include <windows.h>

#include <cstdint>

namespace vulser::wire {

// The DLL, loaded by its full path from beside our executable.
inline constexpr wchar_t kDllName[] = L"vulser-hook.dll";
// Its WH_GETMESSAGE procedure (exported undecorated on both targets).
inline constexpr char kGetMessageProcName[] = "VulserGetMessage";

// Our program has one hidden window of this class, the controller: the DLL
// reports to it the Enters its hooks want to hear, once for all of the
// program's hooks on that box. The DLL trusts only a window of this class in
// another process that runs a program from the DLL's own folder, as ours
// does.
inline constexpr wchar_t kControllerClass[] = L"tovrek-vulser.hook";

// Once in a thread of the client, the DLL keeps a hidden message-only
// window of this class there, its service window. It answers requests sent
// to it at any time, also while that thread waits on one of our reports
// (when it takes no posted messages). Our program learns it from the DLL
// alone (a confirm, or the answer of a watch the hook carried in), and
// believes only a window of this class in the thread of the box it asked
// about: anybody can make windows of any class and title, but not in the
// client's threads.
inline constexpr wchar_t kServiceClass[] = L"tovrek-vulser.service";

// Asks for a box to be watched for a controller, with a number the
// controller draws at random for that watch: only an unwatch that carries
// the same number undoes it, so no other program can switch our hooks off
// and an old unwatch cannot undo a newer watch. Sent to the service window
// of the box's thread as WM_COPYDATA (kWatchData, a WatchRequest), it is
// answered at once: kWatching, or kNotOurProgram when the controller's
// process does not run a program from the DLL's folder (or the DLL cannot
// tell), or 0. Where the DLL is not in that thread yet, kWatchMessage is
// posted to the box itself (wParam the controller) while the WH_GETMESSAGE
// hook brings the DLL in, and kWatchAnswerMessage answers it; the watch is
// then asked of the service window. A watch of a frozen program (below) is
// refused at once. One that reaches the service window while the client
// waits on the same program for something else (anybody may ask in its
// name meanwhile, again and again) is answered kAskedAlready: our program
// then asks for it through the hook, kWatchMessage with the watch's number
// as lParam, which the client serves at the top of its loop, where it waits
// on nobody; the answer that counts is then the box's own (kWatchingMessage).
inline constexpr std::uintptr_t kWatchData = 0x7676;
inline constexpr wchar_t kWatchMessage[] = L"tovrek-vulser.watch";
inline constexpr long kWatching = 0x7679;
inline constexpr long kNotOurProgram = 0x767B;
inline constexpr long kAskedAlready = 0x7686;
// Posted back to the controller: wParam the box, lParam the service window
// of its thread. Anyone can post it: it only tells our program that the DLL
// may be in the box's thread, and where, and our program believes that only
// while it brings the DLL into that box's thread, and only of a window of
// the service's class in that thread (a stranger's own thread would do for
// any other box); the service window then gives the answer that counts.
inline constexpr wchar_t kWatchAnswerMessage[] = L"tovrek-vulser.watch-answer";
// The controller watches the box no more: WM_COPYDATA (kUnwatchData, a
// WatchRequest) sent to the service window, answered kUnwatchRead once read
// (an unwatch whose number is not the watch's changes nothing all the
// same); also after a watch whose answer our program did not hear in time.
inline constexpr std::uintptr_t kUnwatchData = 0x7677;
inline constexpr long kUnwatchRead = 0x7685;
struct WatchRequest {
  std::uint64_t controller;
  std::uint64_t box;
  std::uint32_t number;
};

// Before the DLL watches a box for a controller, it sends the controller
// WM_COPYDATA (kConfirmData, a ConfirmRequest): only our program answers
// kConfirmed, and only for a watch it is asking for right then, so nobody
// can have a box watched in its name. The request carries the keys the DLL
// drew for this watcher and the service window of the box's thread, which
// only the program it checked gets (WM_COPYDATA's data is seen by the
// window it is sent to alone): what our program tells the DLL of the box
// later counts only with the keys. A program that answers too late
// (enter::kConfirmWaitMs) is frozen to the client (below).
inline constexpr std::uintptr_t kConfirmData = 0x7670;
inline constexpr long kConfirmed = 0x7671;
struct ConfirmRequest {
  std::uint64_t box;
  std::uint32_t number;
  std::uint32_t reserved;
  enter::Keys keys;
  std::uint64_t service;
};

// A program of ours that let a wait of the client run out is frozen to it:
// what it was late for is withdrawn (it never sees it), and the DLL posts
// its controller kFrozenMessage with a token it drew (wParam its low 32
// bits, lParam its high 32 bits, on both builds), now and again while the
// program is asked for something. Once the program runs and takes it, it
// sends the token back, WM_COPYDATA (kThawData, a TokenRequest), to the
// service window of every thread of the client it knows, and again later
// until one has answered kThawed. Until then the client sends it nothing it
// would wait for.
inline constexpr wchar_t kFrozenMessage[] = L"tovrek-vulser.frozen";
inline constexpr std::uintptr_t kThawData = 0x7682;
inline constexpr long kThawed = 0x7683;

// What our program's hooks want of a box the DLL watches for it: sent to
// the service window of the box's thread as WM_COPYDATA (kTellData, a
// TellRequest) whenever it changes, answered kTellTaken when it counts.
// Until the DLL has taken it, it reports every Enter there to our program.
// In a box where the program's auto-fade is on, the DLL fades an ordinary
// line itself, in the client's thread, and then posts kFadedMessage to the
// controller with the watcher's notice key (wParam its low 32 bits, lParam
// its high 32 bits, on both builds): our program knows the box by that key
// alone, and a notice that carries no key of ours changes nothing. Lines of
// other programs' hooks, and lines that begin with "/", are reported as below.
inline constexpr std::uintptr_t kTellData = 0x767C;
inline constexpr long kTellTaken = 0x767D;
inline constexpr unsigned kTellWaitMs = 2000;
struct TellRequest {
  std::uint64_t controller;
  std::uint64_t box;
  enter::Secret secret;
  std::uint64_t serial;  // grows with each word: an older one that comes late counts for nothing
  enter::BoxState state;
};
inline constexpr wchar_t kFadedMessage[] = L"tovrek-vulser.faded";

// An Enter (WM_CHAR 13; nothing else is reported) that our program wants to
// hear is sent to its controller as WM_COPYDATA (kReportData, a
// ReportRequest) with a token the DLL drew for that report. The controller
// claims the report by sending the token back to the service window of the
// box's thread (WM_COPYDATA kClaimData, a TokenRequest), which the DLL
// serves while it waits for the answer: kClaimed only while the client
// still waits for the answer, once. Only then does the controller answer
// kReportTaken, run its hooks' handlers, and send kDoneData with the token
// (answered kDone while the client waits on those handlers). A
// report the client gave up on, or one the DLL never sent, cannot be
// claimed and changes nothing; one claimed late is waited for as any other.
// While the client waits, the token goes with the handlers' writes and one
// message box (below); it is in no name, so nobody else can learn it.
inline constexpr std::uintptr_t kReportData = 0x7681;
inline constexpr long kReportTaken = 0x7674;
inline constexpr std::uintptr_t kClaimData = 0x767E;
inline constexpr long kClaimed = 0x767F;
inline constexpr std::uintptr_t kDoneData = 0x7680;
inline constexpr long kDone = 0x7684;
struct ReportRequest {
  std::uint64_t box;
  std::uint64_t token;
};
struct TokenRequest {
  std::uint64_t token;
};
// How long our program waits for the DLL to take a claim or an end.
inline constexpr unsigned kClaimWaitMs = 2000;

// Sent to a box, through whatever subclasses it carries; the newest
// subclass of ours there answers it, and nothing under that one sees it.
// wParam a controller: kWatching when the box is watched for it,
// kSubclassed when not. The box's own procedure answers 0: ours no longer
// gets the box's messages (another add-on put back the procedure it found
// under ours). Our program asks so of each box it watches when it attaches
// there again, and has the DLL put its subclass on top once more unless the
// answer is kWatching.
inline constexpr wchar_t kWatchingMessage[] = L"tovrek-vulser.watching";
inline constexpr long kSubclassed = 0x767A;
// Sent to the service window as WM_COPYDATA while the controller handles a
// report from that thread, with that report's token: the DLL shows one
// message box there, owned by the box's top-level window, and answers
// kShown once the user has closed it (a MessageRequest, in Windows' own
// text, below).
// The client's thread already has the keyboard: the box gets it at once.
inline constexpr std::uintptr_t kShowMessageData = 0x7675;
inline constexpr long kShown = 0x7673;

// Sent to the service window as WM_COPYDATA for each text our handlers put
// into a window of the client's thread (WM_SETTEXT, 8-bit) while they
// handle a report from that thread, with that report's token: the DLL sets
// it there and answers kWritten only while the client still waits on that
// report. A report the client gave up on writes nothing: the box holds the
// user's next words by then.
inline constexpr std::uintptr_t kWriteTextData = 0x7678;
inline constexpr long kWritten = 0x7672;
struct WriteRequest {
  std::uint64_t token;
  std::uint64_t window;
  // followed by the text, NUL-ended
};
// How long our program waits for the DLL to take a write.
inline constexpr unsigned kWriteWaitMs = 5000;

// How long our program waits for the DLL to confirm a watch or an unwatch.
inline constexpr unsigned kWatchWaitMs = 5000;
inline constexpr unsigned kUnwatchWaitMs = 2000;

// A message box for the client to show (kShowMessageData), in Windows'
// own text.
struct MessageRequest {
  std::uint64_t token;  // the report's
  wchar_t title[64];
  wchar_t text[2048];
};

// Whether the window is the DLL's service window of that thread: of the
// service's class, in that thread of the client, where nobody else can
// make windows.
inline bool IsServiceWindow(HWND window, DWORD thread) {
  wchar_t name[64] = {};
  return window != nullptr && thread != 0 && GetWindowThreadProcessId(window, nullptr) == thread &&
         GetClassNameW(window, name, 64) > 0 && lstrcmpW(name, kServiceClass) == 0;
}

// What would close, rename or otherwise change one of our hidden windows:
// nothing another program sends them does. (Their end, WM_DESTROY and
// WM_NCDESTROY, counts only when we end them ourselves.)
inline bool IsOrder(UINT message) {
  switch (message) {
    case WM_CLOSE:
    case WM_SYSCOMMAND:
    case WM_SETTEXT:
    case WM_SETICON:
    case WM_SETFONT:
    case WM_SETHOTKEY:
    case WM_SETREDRAW:
      return true;
    default:
      return false;
  }
}

// A request of exactly one fixed size, copied out of its WM_COPYDATA.
template <class Request>
bool ReadCopyData(const COPYDATASTRUCT& data, Request& request) {
  if (data.cbData != sizeof request || data.lpData == nullptr) return false;
  CopyMemory(&request, data.lpData, sizeof request);
  return true;
}

// The registered messages' numbers, the same in every process.
struct Messages {
  UINT watch, watchAnswer, faded, frozen, watching;
};

inline const Messages& Registered() {
  // A race between two first calls on different threads is harmless: both
  // get the same numbers.
  static const Messages m{RegisterWindowMessageW(kWatchMessage), RegisterWindowMessageW(kWatchAnswerMessage),
                          RegisterWindowMessageW(kFadedMessage), RegisterWindowMessageW(kFrozenMessage),
                          RegisterWindowMessageW(kWatchingMessage)};
  return m;
}

}  // namespace vulser::wire
