// What our program and the hook DLL inside the chat client agree on: the
// registered messages, the class of the controller's window and the DLL's
// names. Both sides include this header and nothing else of each other.
#pragma once

#include <windows.h>

namespace vulser::hook {

// The DLL, loaded by its full path from beside our executable.
inline constexpr wchar_t kDllName[] = L"vulser-hook.dll";
// Its WH_GETMESSAGE procedure (exported undecorated on both targets).
inline constexpr char kGetMessageProcName[] = "VulserGetMessage";

// Each hook instance owns a hidden window of this class in our process;
// the DLL reports to it and checks its class before trusting it.
inline constexpr wchar_t kControllerClass[] = L"tovrek-vulser.hook";

// Asks for the box to be watched: wParam the controller window, lParam our
// process id. Sent to a box that one of our subclasses watches already, it
// is answered at once with kWatching. Otherwise it is posted while the
// WH_GETMESSAGE hook brings the DLL in, and kAttached answers it.
inline constexpr wchar_t kAttachMessage[] = L"tovrek-vulser.attach";
inline constexpr long kWatching = 0x7675;
// Posted back to the controller: wParam the box, lParam 1 when watched.
inline constexpr wchar_t kAttachedMessage[] = L"tovrek-vulser.attached";
// Sent to the controller for each WM_CHAR: wParam the character, lParam the
// box. The box handles the character once it returns.
inline constexpr wchar_t kReportMessage[] = L"tovrek-vulser.report";
// Sent to the controller while a report takes long: non-zero while a
// report is still being handled.
inline constexpr wchar_t kBusyMessage[] = L"tovrek-vulser.busy";
// Sent to the box: wParam the controller window. That instance's subclass
// goes and the box is as it was.
inline constexpr wchar_t kDetachMessage[] = L"tovrek-vulser.detach";

// Sent to the controller by tools that look at our program from outside:
// the window it watches, 0 for none. Its window's title is the hook's name.
inline constexpr wchar_t kTargetMessage[] = L"tovrek-vulser.target";

// How long the client waits on us. A report first waits this long; past it
// the client keeps waiting only while we answer kBusyMessage within
// kBusyAnswerMs, asked every kBusyPollMs. Once we failed to answer, the
// client reports nothing and asks again at most every kFrozenRetryMs,
// waiting kFrozenAnswerMs for the answer.
inline constexpr unsigned kReportWaitMs = 1000;
inline constexpr unsigned kBusyPollMs = 50;
inline constexpr unsigned kBusyAnswerMs = 1000;
inline constexpr unsigned kFrozenRetryMs = 1000;
inline constexpr unsigned kFrozenAnswerMs = 100;
// How long our program waits for the DLL to confirm an attach or a detach.
inline constexpr unsigned kAttachWaitMs = 5000;
inline constexpr unsigned kDetachWaitMs = 2000;

// The registered messages' numbers, the same in every process.
struct Messages {
  UINT attach, attached, report, busy, detach, target;
};

inline const Messages& Registered() {
  // A race between two first calls on different threads is harmless: both
  // get the same numbers.
  static const Messages m{RegisterWindowMessageW(kAttachMessage), RegisterWindowMessageW(kAttachedMessage),
                          RegisterWindowMessageW(kReportMessage), RegisterWindowMessageW(kBusyMessage),
                          RegisterWindowMessageW(kDetachMessage), RegisterWindowMessageW(kTargetMessage)};
  return m;
}

}  // namespace vulser::hook
