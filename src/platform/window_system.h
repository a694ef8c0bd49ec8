// What the chat bridge needs of the window system: lookups by class, the
// four text messages, the ANSI code page, and the event loop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vulser::platform {

// A window handle at full width; 0 is no window.
using Hwnd = std::uintptr_t;

inline constexpr unsigned kWmSetText = 0x000C;
inline constexpr unsigned kWmGetText = 0x000D;
inline constexpr unsigned kWmGetTextLength = 0x000E;
inline constexpr unsigned kWmChar = 0x0102;

inline constexpr unsigned kGwHwndNext = 2;
inline constexpr unsigned kGwChild = 5;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // First top-level window of the class (no regard to case), from the top of
  // the z-order; 0 if none.
  virtual Hwnd FindWindowA(const char* className) = 0;
  // First direct child of parent after childAfter (0: from the first) with
  // the class; 0 if none.
  virtual Hwnd FindWindowExA(Hwnd parent, Hwnd childAfter, const char* className) = 0;
  // kGwChild or kGwHwndNext.
  virtual Hwnd GetWindow(Hwnd window, unsigned command) = 0;
  // Copies the class name, NUL-terminated, cut to size - 1; returns its
  // length, 0 for a missing window.
  virtual int GetClassNameA(Hwnd window, char* buffer, int size) = 0;
  // Synchronous; a missing window answers 0. For kWmSetText lParam is a
  // NUL-terminated ANSI text, for kWmGetText a buffer of wParam bytes.
  virtual std::intptr_t SendMessageA(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;

  // Between the program's UTF-8 and the ANSI code page of the windows.
  virtual std::string ToAnsi(std::string_view utf8) = 0;
  virtual std::string FromAnsi(std::string_view ansi) = 0;
};

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Seconds on a clock that never jumps back.
  virtual double Now() = 0;
  // One pass: every event pending now (timers, input, hook reports) runs.
  virtual void DoEvents() = 0;
  // Sleeps until an event is pending or the clock reaches the deadline.
  virtual void WaitForEvents(double deadline) = 0;
};

// Lets events run as they come until `seconds` have passed, sleeping
// between them.
inline void RunEventsFor(EventLoop& events, double seconds) {
  const double start = events.Now();
  while (events.Now() - start < seconds) {
    events.DoEvents();
    events.WaitForEvents(start + seconds);
  }
}

}  // namespace vulser::platform
