// The real form's timers: a tick never runs inside its own. The first tick
// serves messages as a pause does until the timer's next WM_TIMER has come
// and been handled; that one must not tick again inside it, and the timer
// must go on ticking afterwards. Prints "N passed, N failed".
#include "win32/deadline.h"
#include "win32/win32_toolkit.h"
#include "real-desktop/check.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace {

using vulser::check::Check;

// Serves this thread's messages until a WM_TIMER has been handled; false
// if none comes within a bound a busy machine never needs.
bool ServeUntilATimerMessage() {
  const vulser::win32::Deadline deadline(vulser::check::kPatience);
  while (!deadline.Passed()) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&msg);
      if (msg.message == WM_TIMER) return true;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, deadline.Left(), QS_ALLINPUT);
  }
  return false;
}

}  // namespace

int main() {
  vulser::win32::Win32Toolkit toolkit("timer-check");
  vulser::platform::FormLayout layout;
  layout.controls.push_back({.name = "Timer1", .kind = vulser::platform::ControlKind::Timer, .intervalMs = 20});
  const auto form = toolkit.CreateForm(layout);
  vulser::platform::Timer& timer = form->TimerNamed("Timer1");

  int ticks = 0, depth = 0, deepest = 0;
  bool served = false;
  timer.OnTick = [&] {
    ++ticks;
    deepest = std::max(deepest, ++depth);
    if (ticks == 1) served = ServeUntilATimerMessage();
    --depth;
  };
  timer.SetEnabled(true);
  Check(vulser::check::WaitUntil([&] { return ticks >= 1; }), "the timer ticks");
  Check(served, "a WM_TIMER came while the first tick served messages");
  Check(deepest == 1, "no tick inside a tick, got " + std::to_string(deepest) + " deep");
  Check(vulser::check::WaitUntil([&] { return ticks >= 2; }), "the timer ticks on after the long tick");
  timer.SetEnabled(false);
  return vulser::check::Report();
}
