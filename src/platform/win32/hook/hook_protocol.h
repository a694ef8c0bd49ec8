// What our program and the hook DLL inside the chat client agree on: the
// registered messages, the windows' classes and the DLL's names. Both sides
// include this header and nothing else of each other.
#pragma once

#include <windows.h>

namespace vulser::hookdll {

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
// window of this class there, titled with the thread's id in decimal. It
// answers requests sent to it at any time, also while that thread waits on
// one of our reports (when it takes no posted messages).
inline constexpr wchar_t kServiceClass[] = L"tovrek-vulser.service";

// Asks for a box to be watched for a controller, with a number the
// controller draws at random for that attach: only a detach that carries
// the same number undoes it, so no other program can switch our hooks off
// and an old detach cannot undo a newer attach. Sent to the service window
// of the box's thread as WM_COPYDATA (kAttachData, a WatchRequest), it is
// answered at once: kWatching, or kNotOurProgram when the controller's
// process does not run a program from the DLL's folder (or the DLL cannot
// tell), or 0. Where the DLL is not in that thread yet, kAttachMessage is
// posted to the box itself (wParam the controller, lParam the number) while
// the WH_GETMESSAGE hook brings the DLL in, and kAttachedMessage answers it.
inline constexpr ULONG_PTR kAttachData = 0x7676;
inline constexpr wchar_t kAttachMessage[] = L"tovrek-vulser.attach";
inline constexpr long kWatching = 0x7679;
inline constexpr long kNotOurProgram = 0x767B;
// Posted back to the controller: wParam the box, lParam the answer as
// above. Anyone can post it: it only tells our program that the DLL is in
// the box's thread, whose service window then gives the answer that counts.
inline constexpr wchar_t kAttachedMessage[] = L"tovrek-vulser.attached";
// The controller watches the box no more: WM_COPYDATA (kDetachData, a
// WatchRequest) sent to the service window, or kDetachMessage posted to the
// box (wParam the controller, lParam the number) to undo an attach that may
// still be on its way.
inline constexpr ULONG_PTR kDetachData = 0x7677;
inline constexpr wchar_t kDetachMessage[] = L"tovrek-vulser.detach";
struct WatchRequest {
  ULONG64 controller;
  ULONG64 box;
  DWORD number;
};

// Sent to the controller for an Enter (WM_CHAR 13; nothing else is
// reported) that its program wants to hear (see below): wParam the report's
// token, lParam the box. Before it, the DLL creates two events: the claim,
// auto-reset and signalled, named ReportEventName(token, false), and the
// end, manual-reset and not signalled, named ReportEventName(token, true).
// The controller takes the report by opening the claim and taking it, and
// only then replies kTaken; it runs its hooks' handlers and then sets the
// end. Any other answer, or none in time, means not taken unless the claim
// is gone: the DLL takes the claim back itself, so a report that reaches
// the controller after the client gave up finds it gone and changes
// nothing, and one taken late is waited for as any other.
inline constexpr wchar_t kReportMessage[] = L"tovrek-vulser.report";
inline constexpr long kTaken = 0x7674;

// Before the DLL watches a box for a controller, it sends this to that
// controller (wParam the box, lParam the attach's number): only our program
// answers non-zero, and only for an attach it is asking for right then, so
// nobody can attach in its name. The answer is the token of the section
// where our program publishes what its hooks want of each box
// (platform/inclient/published_state.h), named StateSectionName(token), or
// kConfirmedNothingPublished. The DLL maps the section read-only. In a box
// where the program's auto-fade is on, the DLL fades an ordinary line
// itself, in the client's thread, and then posts kFadedMessage to the
// controller: wParam the box. Lines of other programs' hooks, and lines
// that begin with "/", are reported as above.
inline constexpr wchar_t kConfirmMessage[] = L"tovrek-vulser.confirm";
inline constexpr long kConfirmedNothingPublished = 1;
inline constexpr unsigned kConfirmWaitMs = 2000;
inline constexpr wchar_t kFadedMessage[] = L"tovrek-vulser.faded";
inline void StateSectionName(wchar_t (&name)[48], DWORD token) {
  wsprintfW(name, L"Local\\tovrek-vulser.state.%08lX", token);
}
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
// kShown once the user has closed it.
// The client's thread already has the keyboard: the box gets it at once.
inline constexpr ULONG_PTR kShowMessageData = 0x7675;
inline constexpr long kShown = 0x7673;
struct MessageRequest {
  DWORD token;  // the report's, as its report message carried it
  wchar_t title[64];
  wchar_t text[2048];
};

// Sent to the service window as WM_COPYDATA for each text our handlers put
// into a window of the client's thread (WM_SETTEXT, 8-bit) while they
// handle a report from that thread, with that report's token: the DLL sets
// it there and answers kWritten only while the client still waits on that
// report. A report the client gave up on writes nothing: the box holds the
// user's next words by then.
inline constexpr ULONG_PTR kWriteTextData = 0x7678;
inline constexpr long kWritten = 0x7672;
struct WriteRequest {
  DWORD token;
  ULONG64 window;
  // followed by the text, NUL-ended
};
// How long our program waits for the DLL to take a write.
inline constexpr unsigned kWriteWaitMs = 5000;

// The service window's title: the thread's id in decimal.
inline void ServiceTitle(wchar_t (&title)[16], DWORD threadId) { wsprintfW(title, L"%lu", threadId); }

// The service window of that thread, if the DLL made one there. Only a
// window of that thread counts: another program may name one like it.
inline HWND ServiceWindow(DWORD threadId) {
  wchar_t title[16];
  ServiceTitle(title, threadId);
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, kServiceClass, title); w != nullptr;
       w = FindWindowExW(HWND_MESSAGE, w, kServiceClass, title)) {
    if (GetWindowThreadProcessId(w, nullptr) == threadId) return w;
  }
  return nullptr;
}

// The report's events: "Local\tovrek-vulser.report.TOKEN" and, for its
// end, "Local\tovrek-vulser.report-end.TOKEN", the token drawn at random for
// each report, so no other program can have the names first.
inline void ReportEventName(wchar_t (&name)[48], DWORD token, bool end) {
  wsprintfW(name, end ? L"Local\\tovrek-vulser.report-end.%08lX" : L"Local\\tovrek-vulser.report.%08lX", token);
}

// How long our program waits for the DLL to confirm an attach or a detach.
inline constexpr unsigned kAttachWaitMs = 5000;
inline constexpr unsigned kDetachWaitMs = 2000;

// The registered messages' numbers, the same in every process.
struct Messages {
  UINT attach, attached, report, detach, faded, confirm, watching;
};

inline const Messages& Registered() {
  // A race between two first calls on different threads is harmless: both
  // get the same numbers.
  static const Messages m{RegisterWindowMessageW(kAttachMessage), RegisterWindowMessageW(kAttachedMessage),
                          RegisterWindowMessageW(kReportMessage), RegisterWindowMessageW(kDetachMessage),
                          RegisterWindowMessageW(kFadedMessage), RegisterWindowMessageW(kConfirmMessage),
                          RegisterWindowMessageW(kWatchingMessage)};
  return m;
}

}  // namespace vulser::hookdll
