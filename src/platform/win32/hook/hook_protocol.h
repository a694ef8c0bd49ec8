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

// Once in a thread of the client, the DLL keeps a hidden message-only
// window of this class there, titled with the thread's id in decimal. It
// answers requests sent to it at any time, also while that thread waits on
// one of our reports (when it takes no posted messages).
inline constexpr wchar_t kServiceClass[] = L"tovrek-vulser.service";

// Asks for a box to be watched: wParam the controller window. Sent to the
// service window of the box's thread with lParam the box, it is answered at
// once with kWatching. Where the DLL is not in that thread yet, it is
// posted to the box itself while the WH_GETMESSAGE hook brings the DLL in,
// and kAttachedMessage answers it.
inline constexpr wchar_t kAttachMessage[] = L"tovrek-vulser.attach";
inline constexpr long kWatching = 0x7675;
// Posted back to the controller: wParam the box, lParam 1 when watched.
inline constexpr wchar_t kAttachedMessage[] = L"tovrek-vulser.attached";
// Sent to the controller for each Enter (WM_CHAR 13; nothing else is
// reported): wParam the report's number, lParam the box. Before it, the DLL
// creates the event named by ReportEventName(client process id, number).
// The controller opens that event when it takes the report (if it cannot,
// the client has stopped waiting and the report is dropped), replies at
// once, runs the handler and then sets the event. The box handles the Enter
// once the event is set.
inline constexpr wchar_t kReportMessage[] = L"tovrek-vulser.report";
// Sent to the box: wParam the controller window. That instance's subclass
// goes and the box is as it was.
inline constexpr wchar_t kDetachMessage[] = L"tovrek-vulser.detach";

// Sent to the controller by tools that look at our program from outside:
// the window it watches, 0 for none. Its window's title is the hook's name.
inline constexpr wchar_t kTargetMessage[] = L"tovrek-vulser.target";

// The service window's title: the thread's id in decimal.
inline void ServiceTitle(wchar_t (&title)[16], DWORD threadId) { wsprintfW(title, L"%lu", threadId); }

// The report's event: "Local\tovrek-vulser.report.PID.NUMBER".
inline void ReportEventName(wchar_t (&name)[64], DWORD processId, DWORD number) {
  wsprintfW(name, L"Local\\tovrek-vulser.report.%lu.%lu", processId, number);
}

// How long the client waits on us. A report must be taken within
// kTakeReportMs; then the client waits until the handler is done, for as
// long as our program lives and keeps taking messages, checking that every
// kHungPollMs with the platform's own hung-window test. An owner that did
// not take a report in time is frozen to the client: its later Enters are
// reported only if it answers a WM_NULL within kFrozenProbeMs.
inline constexpr unsigned kTakeReportMs = 2000;
inline constexpr unsigned kHungPollMs = 100;
inline constexpr unsigned kFrozenProbeMs = 200;
// How long our program waits for the DLL to confirm an attach or a detach.
inline constexpr unsigned kAttachWaitMs = 5000;
inline constexpr unsigned kDetachWaitMs = 2000;

// The registered messages' numbers, the same in every process.
struct Messages {
  UINT attach, attached, report, detach, target;
};

inline const Messages& Registered() {
  // A race between two first calls on different threads is harmless: both
  // get the same numbers.
  static const Messages m{RegisterWindowMessageW(kAttachMessage), RegisterWindowMessageW(kAttachedMessage),
                          RegisterWindowMessageW(kReportMessage), RegisterWindowMessageW(kDetachMessage),
                          RegisterWindowMessageW(kTargetMessage)};
  return m;
}

}  // namespace vulser::hook
