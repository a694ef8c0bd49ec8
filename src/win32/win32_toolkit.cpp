// The toolkit itself: its start, twips at the screen's resolution, and the
// screen under the pointer. The form, the boxes and the finder of a running
// toolbar have files of their own.
#include "win32/win32_toolkit.h"

#include "win32/toolbar_windows.h"

#include <windows.h>
#include <commctrl.h>

namespace vulser::win32 {

int TwipsToPixels(int twips) { return MulDiv(twips, ScreenDpi(), 1440); }

Win32Toolkit::Win32Toolkit(std::string appName) : appName_(std::move(appName)) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
}

bool Win32Toolkit::GetCursorPos(int& x, int& y) {
  POINT p{};
  if (!::GetCursorPos(&p)) return false;
  x = p.x, y = p.y;
  return true;
}

std::uintptr_t Win32Toolkit::GetDC(platform::Hwnd window) {
  return reinterpret_cast<std::uintptr_t>(::GetDC(reinterpret_cast<HWND>(window)));
}

std::uint32_t Win32Toolkit::GetPixel(std::uintptr_t dc, int x, int y) {
  return ::GetPixel(reinterpret_cast<HDC>(dc), x, y);  // CLR_INVALID is kInvalidColour
}

void Win32Toolkit::ReleaseDC(platform::Hwnd window, std::uintptr_t dc) {
  ::ReleaseDC(reinterpret_cast<HWND>(window), reinterpret_cast<HDC>(dc));
}

}  // namespace vulser::win32
