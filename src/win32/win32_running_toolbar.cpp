// Finding the toolbar of another run of this program in the session, for a
// second start that only brings it to the front.
#include "win32/deadline.h"
#include "wincommon/program_identity.h"
#include "win32/toolbar_windows.h"
#include "win32/win32_toolkit.h"

#include <windows.h>

namespace vulser::win32 {

namespace {

// A window of our form's class in a process that runs a program from our
// own folder. The class name and the one-toolbar mutex are anybody's to
// take: a program that holds both to keep ours from starting is passed by.
HWND OurRunningForm() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  for (HWND form = FindWindowExW(nullptr, nullptr, kFormClass, nullptr); form != nullptr;
       form = FindWindowExW(nullptr, form, kFormClass, nullptr)) {
    DWORD processId = 0;
    if (GetWindowThreadProcessId(form, &processId) != 0 && processId != GetCurrentProcessId() &&
        wincommon::RunsFromFolderOf(processId, self)) {
      return form;
    }
  }
  return nullptr;
}

}  // namespace

bool Win32Toolkit::ShowRunningToolbar(unsigned waitMs) {
  const Deadline deadline(waitMs);
  for (;;) {
    if (const HWND form = OurRunningForm(); form != nullptr) {
      // Hidden or minimised by whatever started it, or by another program
      // since: shown where the user can see it.
      if (!IsWindowVisible(form)) ShowWindow(form, SW_SHOW);
      if (IsIconic(form)) ShowWindow(form, SW_RESTORE);
      SetForegroundWindow(form);
      return true;
    }
    if (deadline.Passed()) return false;
    Sleep(50);
  }
}

}  // namespace vulser::win32
