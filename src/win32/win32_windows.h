// The window system and event loop of a real Windows desktop, over user32's
// ANSI entry points. No <windows.h> here: callers see only the interfaces.
#pragma once

#include "platform/window_system.h"

#include <string>

struct tagMSG;  // MSG

namespace vulser::win32 {

// The full path of a file in our executable's folder.
std::wstring BesideExecutable(const wchar_t* file);

class Win32WindowSystem final : public platform::WindowSystem {
 public:
  platform::Hwnd FindWindowA(const char* className) override;
  platform::Hwnd FindWindowExA(platform::Hwnd parent, platform::Hwnd childAfter, const char* className) override;
  platform::Hwnd GetWindow(platform::Hwnd window, unsigned command) override;
  int GetClassNameA(platform::Hwnd window, char* buffer, int size) override;
  std::intptr_t SendMessageA(platform::Hwnd window, unsigned message, std::uintptr_t wParam,
                             std::intptr_t lParam) override;
  // SendMessageW; a WM_SETTEXT goes as SendMessageA of its ToAnsi bytes.
  std::intptr_t SendMessageW(platform::Hwnd window, unsigned message, std::uintptr_t wParam,
                             std::intptr_t lParam) override;
  // Through UTF-16, to and from the ANSI code page (CP_ACP): ToAnsi with
  // NarrowEach, one character of the code page for each of the text.
  std::string ToAnsi(std::string_view utf8) override;
  std::string FromAnsi(std::string_view ansi) override;
};

// What anybody may post to a window of ours and we never act on: a
// WM_QUIT posted to a window (ours is posted to none, by PostQuitMessage),
// and a timer message that names a procedure to call (our timers have
// none, and Wine calls whatever is posted).
bool NotOurs(const tagMSG& msg);

// Serves every message queued on this thread now; false once it met
// WM_QUIT, which it posts again for the main loop.
bool ServeQueuedMessages();

class Win32EventLoop final : public platform::EventLoop {
 public:
  Win32EventLoop();
  double Now() override;  // QueryPerformanceCounter
  // One pass of the message pump over everything queued now.
  void DoEvents() override;
  // Sleeps in MsgWaitForMultipleObjectsEx until input arrives or the
  // deadline passes; never spins.
  void WaitForEvents(double deadline) override;

 private:
  double ticksPerSecond_;
};

}  // namespace vulser::win32
