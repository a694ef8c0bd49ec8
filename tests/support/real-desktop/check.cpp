#include "real-desktop/check.h"

#include "win32/deadline.h"
#include "win32/win32_windows.h"

#include <cstdio>

namespace vulser::check {

bool WaitUntil(const std::function<bool()>& done, unsigned long millis) {
  static win32::Win32EventLoop events;
  const win32::Deadline deadline(millis);
  while (!done()) {
    if (deadline.Passed()) return false;
    events.DoEvents();
    // A hundredth of a second at most: what we wait for is often in
    // another process and sends us nothing.
    events.WaitForEvents(events.Now() + 0.01);
  }
  return true;
}

namespace {

int passed = 0, failed = 0;

}  // namespace

void Check(bool ok, const std::string& what) {
  ++(ok ? passed : failed);
  if (!ok) std::printf("FAIL %s\n", what.c_str());
}

int Report() {
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace vulser::check
