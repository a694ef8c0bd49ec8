// The Windows side of what our program and the hook DLL agree on
// (enter/protocol.h): the DLL's names, what a service window is, and the
// registered messages' numbers.
#pragma once

#include "enter/protocol.h"

#include <windows.h>

namespace vulser::hookdll {

using namespace vulser::enter;

// The DLL, loaded by its full path from beside our executable.
inline constexpr wchar_t kDllName[] = L"vulser-hook.dll";
// Its WH_GETMESSAGE procedure (exported undecorated on both targets).
inline constexpr char kGetMessageProcName[] = "VulserGetMessage";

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

}  // namespace vulser::hookdll
