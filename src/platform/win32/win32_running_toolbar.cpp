// Finding the toolbar of another run of this program in the session, for a
// second start that only brings it to the front.
#include "platform/win32/deadline.h"
#include "platform/win32/toolbar_windows.h"
#include "platform/win32/win32_toolkit.h"

#include <windows.h>

namespace vulser::win32 {

bool Win32Toolkit::ShowRunningToolbar(unsigned waitMs) {
  const Deadline deadline(waitMs);
  for (;;) {
    if (const HWND form = FindWindowW(kFormClass, nullptr); form != nullptr) {
      if (IsIconic(form)) ShowWindow(form, SW_RESTORE);
      SetForegroundWindow(form);
      return true;
    }
    if (deadline.Passed()) return false;
    Sleep(50);
  }
}

}  // namespace vulser::win32
