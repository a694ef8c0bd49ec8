// What the chat bridge needs of the window system: lookups by class, the
// four text messages, the ANSI code page, and the event loop.
//
// The chat client is an ANSI program: its boxes hold bytes in the ANSI code
// page of the desktop, which is Windows-1252 only in Western Europe and the
// Americas. Text goes into a box as those bytes (SendMessageA with ToAnsi),
// one character of the code page for each character of ours; it is read
// back in UTF-16 (SendMessageW), so that Windows converts the box's bytes
// in their own code page, double-byte ones (932, 936, 949, 950) included,
// and no count of characters is ever taken for a count of bytes.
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
// The desktop window's class, by which FindWindowA finds it.
inline constexpr char kDesktopClass[] = "#32769";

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
  // The same in UTF-16 (char16_t), as Windows' wide calls pass text, which
  // convert an ANSI window's text for the caller. kWmGetText: lParam is a
  // buffer of wParam UTF-16 units, the answer the units copied.
  // kWmGetTextLength may answer more than the text's length in units: an
  // ANSI window may count its bytes. kWmSetText: lParam is a NUL-terminated
  // UTF-16 text, which goes on as SendMessageA of its ToAnsi bytes. Other
  // messages go to SendMessageA as they are.
  //
  // By default the window is taken for an ANSI one and the text converted
  // here with ToAnsi and FromAnsi, as Windows converts it (the in-memory
  // desktop's windows are such).
  virtual std::intptr_t SendMessageW(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

  // Between the program's UTF-8 and the ANSI code page of the windows. Each
  // character becomes exactly one of the code page: one it lacks becomes
  // what the code page's best fit gives ("a" for "ā" in Windows-1252), or
  // "?"; one outside the Basic Multilingual Plane becomes "?".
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
