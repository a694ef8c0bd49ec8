// The hook DLL. It runs inside the chat client: a WH_GETMESSAGE hook brings
// it into a thread of the client for one posted message; there it keeps a
// hidden service window that takes later requests, subclasses the input box
// for one of our hook instances, and from then on the subclass reports each
// Enter to that instance before the box sees it.
//
// This code lives in someone else's process, so it allocates nothing, frees
// nothing, trusts no handle it is given, waits on us only while our program
// lives and takes its messages, and takes itself out as soon as our program
// is gone.
#include "hook_protocol.h"
#include "watch_table.h"

#include <windows.h>
#include <commctrl.h>

using namespace vulser::hook;

namespace {

// One instance watching one box.
struct Watch {
  std::atomic<int> holds;
  HWND box;
  HWND controller;
  HANDLE owner;  // our program's process, to notice its end
  DWORD ownerId;
  bool subclassed;
};

// More than any number of our programs will ever watch at once.
using Watches = WatchTable<Watch, 64>;
Watches g_watches;

// The owner that last failed to take a report in time; see Report.
DWORD g_frozen;
LONG g_reports;

LRESULT CALLBACK SubclassProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);

void Release(Watch& watch) {
  Watches::Release(watch, [](Watch& w) {
    CloseHandle(w.owner);
    w.owner = nullptr;
  });
}

// The subclass goes; the record stays for as long as a report holds it.
void Unwatch(Watch& watch) {
  if (!watch.subclassed) return;
  watch.subclassed = false;
  RemoveWindowSubclass(watch.box, SubclassProc, reinterpret_cast<UINT_PTR>(watch.controller));
  Release(watch);
}

bool OwnerGone(const Watch& watch) {
  return WaitForSingleObject(watch.owner, 0) != WAIT_TIMEOUT || !IsWindow(watch.controller);
}

// Our program took the report: wait for its handler's end, however long
// (a message box the user reads holds the Enter), for as long as our
// program is alive and not hung.
void WaitUntilDone(HANDLE done, const Watch& watch) {
  const HANDLE waits[2] = {done, watch.owner};
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjectsEx(2, waits, kHungPollMs, QS_SENDMESSAGE, 0);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_OBJECT_0 + 1 || woke == WAIT_FAILED) return;
    if (woke == WAIT_OBJECT_0 + 2) {
      MSG ignored;
      PeekMessageW(&ignored, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    } else if (!IsWindow(watch.controller) || IsHungAppWindow(watch.controller)) {
      return;
    }
  }
}

// Tells our program about an Enter and waits until its handler is done,
// serving the messages it sends to this thread meanwhile (it reads and
// writes the box). The wait ends when our program is gone or hung, and
// never depends on our busy thread answering anything.
void Report(HWND box, const Watch& watch) {
  DWORD_PTR answer = 0;
  if (g_frozen == watch.ownerId) {
    if (!SendMessageTimeoutW(watch.controller, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kFrozenProbeMs, &answer)) return;
    g_frozen = 0;
  }
  if (IsHungAppWindow(watch.controller)) return;
  const DWORD number = static_cast<DWORD>(InterlockedIncrement(&g_reports));
  wchar_t name[64];
  ReportEventName(name, GetCurrentProcessId(), number);
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, name);
  if (done == nullptr) return;
  // Our program replies as soon as it takes the report; one that does not
  // take it in time is frozen, and the Enter goes unreported. Once this
  // handle is closed, a report taken late finds no event and is dropped.
  if (SendMessageTimeoutW(watch.controller, Registered().report, number, reinterpret_cast<LPARAM>(box),
                          SMTO_NORMAL | SMTO_ABORTIFHUNG, kTakeReportMs, &answer)) {
    WaitUntilDone(done, watch);
  } else if (!OwnerGone(watch)) {
    g_frozen = watch.ownerId;
  }
  CloseHandle(done);
}

// The controller must be a window of our class, in a process we can watch.
bool IsController(HWND window, DWORD* processId) {
  wchar_t name[64] = {};
  return GetWindowThreadProcessId(window, processId) != 0 && GetClassNameW(window, name, 64) > 0 &&
         lstrcmpW(name, kControllerClass) == 0;
}

bool StartWatch(HWND box, HWND controller);

LRESULT CALLBACK ServiceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == Registered().attach) {
    return StartWatch(reinterpret_cast<HWND>(lParam), reinterpret_cast<HWND>(wParam)) ? kWatching : 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// This thread's service window, made once.
bool HaveService(HINSTANCE self) {
  wchar_t title[16];
  ServiceTitle(title, GetCurrentThreadId());
  if (FindWindowExW(HWND_MESSAGE, nullptr, kServiceClass, title) != nullptr) return true;
  WNDCLASSW wc{};
  wc.lpfnWndProc = ServiceProc;
  wc.hInstance = self;
  wc.lpszClassName = kServiceClass;
  if (RegisterClassW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  return CreateWindowExW(0, kServiceClass, title, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, self, nullptr) != nullptr;
}

LRESULT CALLBACK SubclassProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  Watch& watch = *reinterpret_cast<Watch*>(data);
  if (message == WM_NCDESTROY) {
    Unwatch(watch);
    return DefSubclassProc(box, message, wParam, lParam);
  }
  if (message == Registered().detach && reinterpret_cast<HWND>(wParam) == watch.controller) {
    Unwatch(watch);
    return 1;
  }
  if (OwnerGone(watch)) {
    Unwatch(watch);
  } else if (message == WM_CHAR && wParam == 13) {
    // The handler may take this subclass off the box: the record stays ours
    // until the report is over.
    Watches::Hold(watch);
    Report(box, watch);
    Release(watch);
  }
  return DefSubclassProc(box, message, wParam, lParam);
}

bool StartWatch(HWND box, HWND controller) {
  DWORD processId = 0;
  if (GetWindowThreadProcessId(box, nullptr) != GetCurrentThreadId() || !IsController(controller, &processId)) {
    return false;
  }
  // Attached already: start afresh.
  SendMessageW(box, Registered().detach, reinterpret_cast<WPARAM>(controller), 0);
  // The hook that brought us here goes at once; the subclass and the
  // service window need this code for the rest of the process's life.
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<LPCWSTR>(&SubclassProc), &self) ||
      !HaveService(self)) {
    return false;
  }
  Watch* watch = g_watches.Take();
  if (watch == nullptr) return false;
  watch->box = box;
  watch->controller = controller;
  watch->ownerId = processId;
  watch->owner = OpenProcess(SYNCHRONIZE, FALSE, processId);
  watch->subclassed = watch->owner != nullptr &&
                      SetWindowSubclass(box, SubclassProc, reinterpret_cast<UINT_PTR>(controller),
                                        reinterpret_cast<DWORD_PTR>(watch));
  if (watch->subclassed) return true;
  Release(*watch);
  return false;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK VulserGetMessage(int code, WPARAM removal, LPARAM lParam) {
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && removal == PM_REMOVE && msg->message == Registered().attach) {
    const HWND controller = reinterpret_cast<HWND>(msg->wParam);
    const bool watching = StartWatch(msg->hwnd, controller);
    PostMessageW(controller, Registered().attached, reinterpret_cast<WPARAM>(msg->hwnd), watching ? 1 : 0);
    msg->message = WM_NULL;  // the box never sees it
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}
