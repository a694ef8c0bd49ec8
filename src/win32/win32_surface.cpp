#include "win32/win32_surface.h"

#include "win32/text.h"
#include "win32/toolbar_windows.h"

#include <cmath>

namespace vulser::win32 {

void FillWith(HDC dc, const RECT& rc, Colour colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

Win32Surface::Win32Surface(HWND hwnd, Colour back) : hwnd_(hwnd), back_(back) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  width_ = rc.right, height_ = rc.bottom;
  HDC screen = ::GetDC(hwnd);
  dc_ = CreateCompatibleDC(screen);
  bitmap_ = CreateCompatibleBitmap(screen, width_, height_);
  ::ReleaseDC(hwnd, screen);
  oldBitmap_ = SelectObject(dc_, bitmap_);
  SetBkMode(dc_, TRANSPARENT);
  Clear();
}

Win32Surface::~Win32Surface() {
  SelectObject(dc_, oldBitmap_);
  if (font_ != nullptr) SelectObject(dc_, oldFont_), DeleteObject(font_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

void Win32Surface::SetTextColour(Colour colour) { SetTextColor(dc_, colour); }

void Win32Surface::Clear() {
  FillWith(dc_, RECT{0, 0, width_, height_}, back_);
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32Surface::DrawTextAt(int x, int y, std::string_view text) {
  Font();
  const std::wstring wide = Widen(text);
  TextOutW(dc_, x, y, wide.c_str(), static_cast<int>(wide.size()));
  InvalidateRect(hwnd_, nullptr, FALSE);
}

int Win32Surface::TextWidth(std::string_view text) {
  Font();
  const std::wstring wide = Widen(text);
  SIZE size{};
  GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
  return size.cx;
}

void Win32Surface::Paint(HDC target) { BitBlt(target, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY); }

void Win32Surface::Font() {
  if (!stale_ && font_ != nullptr) return;
  LOGFONTW lf{};
  lf.lfHeight = -static_cast<LONG>(std::lround(points_ * ScreenDpi() / 72.0));
  lf.lfWeight = bold_ ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = italic_, lf.lfUnderline = underline_, lf.lfStrikeOut = strike_;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, Widen(name_).c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&lf);
  if (font == nullptr) return;
  HGDIOBJ old = SelectObject(dc_, font);
  if (font_ != nullptr) {
    DeleteObject(font_);
  } else {
    oldFont_ = old;
  }
  font_ = font;
  stale_ = false;
}

}  // namespace vulser::win32
