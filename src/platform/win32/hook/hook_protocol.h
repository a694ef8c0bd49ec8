// The Windows side of what our program and the hook DLL agree on
// (enter/protocol.h): the DLL's names, the service window of a thread, and
// the registered messages' numbers.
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

// The registered messages' numbers, the same in every process.
struct Messages {
  UINT watch, watchAnswer, unwatch, faded, watching;
};

inline const Messages& Registered() {
  // A race between two first calls on different threads is harmless: both
  // get the same numbers.
  static const Messages m{RegisterWindowMessageW(kWatchMessage), RegisterWindowMessageW(kWatchAnswerMessage),
                          RegisterWindowMessageW(kUnwatchMessage), RegisterWindowMessageW(kFadedMessage),
                          RegisterWindowMessageW(kWatchingMessage)};
  return m;
}

}  // namespace vulser::hookdll
