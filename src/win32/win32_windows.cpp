#include "win32/win32_windows.h"

#include "win32/text.h"

#include <windows.h>

#include <cmath>

namespace vulser::win32 {

using platform::Hwnd;

namespace {

HWND ToHwnd(Hwnd h) { return reinterpret_cast<HWND>(h); }
Hwnd FromHwnd(HWND h) { return reinterpret_cast<Hwnd>(h); }

}  // namespace

Hwnd Win32WindowSystem::FindWindowA(const char* className) {
  if (const HWND found = ::FindWindowA(className, nullptr); found != nullptr) return FromHwnd(found);
  // The desktop window is no child of itself, so some window managers'
  // searches miss it (Wine's does); it is the one window of its class.
  if (lstrcmpiA(className, platform::kDesktopClass) == 0) return FromHwnd(GetDesktopWindow());
  return 0;
}

Hwnd Win32WindowSystem::FindWindowExA(Hwnd parent, Hwnd childAfter, const char* className) {
  // A parent of 0 would search the desktop's windows: the lookups never mean that.
  if (parent == 0) return 0;
  return FromHwnd(::FindWindowExA(ToHwnd(parent), ToHwnd(childAfter), className, nullptr));
}

Hwnd Win32WindowSystem::GetWindow(Hwnd window, unsigned command) {
  if (window == 0) return 0;
  return FromHwnd(::GetWindow(ToHwnd(window), command));
}

int Win32WindowSystem::GetClassNameA(Hwnd window, char* buffer, int size) {
  if (size > 0) buffer[0] = '\0';
  if (window == 0 || size <= 0) return 0;
  return ::GetClassNameA(ToHwnd(window), buffer, size);
}

std::intptr_t Win32WindowSystem::SendMessageA(Hwnd window, unsigned message, std::uintptr_t wParam,
                                              std::intptr_t lParam) {
  if (window == 0 || !::IsWindow(ToHwnd(window))) return 0;
  return ::SendMessageA(ToHwnd(window), message, wParam, lParam);
}

std::intptr_t Win32WindowSystem::SendMessageW(Hwnd window, unsigned message, std::uintptr_t wParam,
                                              std::intptr_t lParam) {
  if (window == 0 || !::IsWindow(ToHwnd(window))) return 0;
  // Writes take one road, whatever the caller's kind of text.
  if (message == platform::kWmSetText) return WindowSystem::SendMessageW(window, message, wParam, lParam);
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return ::SendMessageW(ToHwnd(window), message, wParam, lParam);
}

std::string Win32WindowSystem::ToAnsi(std::string_view utf8) { return NarrowEach(utf8, CP_ACP); }

std::string Win32WindowSystem::FromAnsi(std::string_view ansi) { return Narrow(Widen(ansi, CP_ACP), CP_UTF8); }

Win32EventLoop::Win32EventLoop() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  ticksPerSecond_ = static_cast<double>(frequency.QuadPart);
}

double Win32EventLoop::Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / ticksPerSecond_;
}

bool NotOurs(const MSG& msg) {
  constexpr UINT kSystemTimer = 0x118;
  if (msg.message == WM_QUIT) return msg.hwnd != nullptr;
  return (msg.message == WM_TIMER || msg.message == kSystemTimer) && msg.lParam != 0;
}

bool ServeQueuedMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (NotOurs(msg)) continue;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the main loop
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

void Win32EventLoop::DoEvents() { ServeQueuedMessages(); }

void Win32EventLoop::WaitForEvents(double deadline) {
  const double left = deadline - Now();
  if (left <= 0) return;
  const auto millis = static_cast<DWORD>(std::ceil(left * 1000.0));
  MsgWaitForMultipleObjectsEx(0, nullptr, millis, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

std::wstring BesideExecutable(const wchar_t* file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + file;
}

}  // namespace vulser::win32
