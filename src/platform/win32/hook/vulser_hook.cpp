// The hook DLL. It runs inside the chat client: a WH_GETMESSAGE hook brings
// it in for one posted message, it subclasses the input box for one of our
// hook instances, and from then on the subclass reports every WM_CHAR to
// that instance before the box sees it.
//
// This code lives in someone else's process, so it allocates nothing that
// can throw, trusts no handle it is given, never waits on us without a
// bound, and takes itself out as soon as our program is gone.
#include "hook_protocol.h"

#include <windows.h>
#include <commctrl.h>

using namespace vulser::hook;

namespace {

// One instance watching one box.
struct Watch {
  HWND controller;
  HANDLE owner;  // our program's process, to notice its end
  DWORD ownerId;
};

// The owner that last failed to answer, and when it was last asked. All of
// its instances let messages pass unreported until it answers again.
struct Frozen {
  DWORD ownerId;
  ULONGLONG asked;
} g_frozen;

LRESULT CALLBACK SubclassProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);

void Unwatch(HWND box, UINT_PTR id, Watch* watch) {
  RemoveWindowSubclass(box, SubclassProc, id);
  CloseHandle(watch->owner);
  HeapFree(GetProcessHeap(), 0, watch);
}

bool OwnerGone(const Watch& watch) {
  return WaitForSingleObject(watch.owner, 0) != WAIT_TIMEOUT || !IsWindow(watch.controller);
}

// Tells our program about a character and waits until its handler has
// returned, serving the messages it sends to this thread meanwhile.
void Report(HWND box, WPARAM character, Watch& watch) {
  DWORD_PTR answer = 0;
  if (g_frozen.ownerId == watch.ownerId) {
    const ULONGLONG now = GetTickCount64();
    if (now - g_frozen.asked < kFrozenRetryMs) return;
    g_frozen.asked = now;
    if (!SendMessageTimeoutW(watch.controller, Registered().busy, 0, 0, SMTO_ABORTIFHUNG, kFrozenAnswerMs, &answer)) {
      return;
    }
    g_frozen.ownerId = 0;
  }
  if (SendMessageTimeoutW(watch.controller, Registered().report, character, reinterpret_cast<LPARAM>(box),
                          SMTO_NORMAL | SMTO_ABORTIFHUNG, kReportWaitMs, &answer)) {
    return;
  }
  // Not answered in time (the error code for that differs between
  // platforms): unless our program is gone, ask whether it is still at it.
  if (OwnerGone(watch)) return;
  // A long handler (a message box the user reads) keeps the Enter waiting
  // for as long as our program answers; a frozen one lets it go. Meanwhile
  // this thread serves the messages sent to it, ours among them.
  for (ULONGLONG ask = GetTickCount64() + kBusyPollMs;;) {
    if (const ULONGLONG now = GetTickCount64(); now < ask) {
      if (MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(ask - now), QS_SENDMESSAGE, 0) == WAIT_OBJECT_0) {
        MSG ignored;
        PeekMessageW(&ignored, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      }
      continue;
    }
    if (!SendMessageTimeoutW(watch.controller, Registered().busy, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, kBusyAnswerMs,
                             &answer)) {
      g_frozen = {watch.ownerId, GetTickCount64()};
      return;
    }
    if (answer == 0) return;
    ask = GetTickCount64() + kBusyPollMs;
  }
}

bool StartWatch(HWND box, HWND controller, DWORD processId);

LRESULT CALLBACK SubclassProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
  Watch* watch = reinterpret_cast<Watch*>(data);
  if (message == WM_NCDESTROY) {
    Unwatch(box, id, watch);
    return DefSubclassProc(box, message, wParam, lParam);
  }
  if (message == Registered().detach && reinterpret_cast<HWND>(wParam) == watch->controller) {
    Unwatch(box, id, watch);
    return 1;
  }
  if (OwnerGone(*watch)) {
    Unwatch(box, id, watch);
  } else if (message == WM_CHAR) {
    Report(box, wParam, *watch);
  }
  // Another instance joins while we are here, even from inside a report,
  // when this thread cannot take posted messages.
  if (message == Registered().attach) {
    return StartWatch(box, reinterpret_cast<HWND>(wParam), static_cast<DWORD>(lParam)) ? kWatching : 0;
  }
  return DefSubclassProc(box, message, wParam, lParam);
}

// The controller must be a window of our class in the process named.
bool IsController(HWND window, DWORD processId) {
  DWORD actual = 0;
  wchar_t name[64] = {};
  return GetWindowThreadProcessId(window, &actual) != 0 && actual == processId &&
         GetClassNameW(window, name, 64) > 0 && lstrcmpW(name, kControllerClass) == 0;
}

bool StartWatch(HWND box, HWND controller, DWORD processId) {
  if (GetWindowThreadProcessId(box, nullptr) != GetCurrentThreadId() || !IsController(controller, processId)) {
    return false;
  }
  // Attached already: start afresh.
  SendMessageW(box, Registered().detach, reinterpret_cast<WPARAM>(controller), 0);
  // The hook that brought us here goes at once; the subclass needs this
  // code for the rest of the process's life.
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<LPCWSTR>(&SubclassProc), &self)) {
    return false;
  }
  auto* watch = static_cast<Watch*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Watch)));
  if (watch == nullptr) return false;
  watch->controller = controller;
  watch->ownerId = processId;
  watch->owner = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (watch->owner != nullptr && SetWindowSubclass(box, SubclassProc, reinterpret_cast<UINT_PTR>(controller),
                                                   reinterpret_cast<DWORD_PTR>(watch))) {
    return true;
  }
  if (watch->owner != nullptr) CloseHandle(watch->owner);
  HeapFree(GetProcessHeap(), 0, watch);
  return false;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK VulserGetMessage(int code, WPARAM removal, LPARAM lParam) {
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && removal == PM_REMOVE && msg->message == Registered().attach) {
    const HWND controller = reinterpret_cast<HWND>(msg->wParam);
    const bool watching = StartWatch(msg->hwnd, controller, static_cast<DWORD>(msg->lParam));
    PostMessageW(controller, Registered().attached, reinterpret_cast<WPARAM>(msg->hwnd), watching ? 1 : 0);
    msg->message = WM_NULL;  // the box never sees it
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}
