// A picture box's drawing over gdi32, kept in an off-screen bitmap the size
// of the window's client area and shown when the window paints: the
// toolbar's preview strip, and the stand-in chat client's room display.
#pragma once

#include "fade/drawing_surface.h"

#include <windows.h>

#include <string>

namespace vulser::win32 {

class Win32Surface final : public DrawingSurface {
 public:
  // For the window's client area as it is now, filled with `back`.
  Win32Surface(HWND hwnd, Colour back);
  ~Win32Surface() override;
  Win32Surface(const Win32Surface&) = delete;
  Win32Surface& operator=(const Win32Surface&) = delete;

  void SetFontName(const std::string& name) override { Change(name_, name); }
  void SetFontSize(double points) override { Change(points_, points); }
  void SetBold(bool on) override { Change(bold_, on); }
  void SetItalic(bool on) override { Change(italic_, on); }
  void SetUnderline(bool on) override { Change(underline_, on); }
  void SetStrikethrough(bool on) override { Change(strike_, on); }
  void SetTextColour(Colour colour) override;
  void Clear() override;
  void DrawTextAt(int x, int y, std::string_view text) override;
  int TextWidth(std::string_view text) override;

  // Copies the drawing to the window's device context, at its top left.
  void Paint(HDC target);
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  template <typename T>
  void Change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    stale_ = true;
  }
  // Selects the font of the current settings, made when first needed after
  // a change.
  void Font();

  HWND hwnd_;
  Colour back_;
  int width_ = 0, height_ = 0;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr, oldFont_ = nullptr;
  HFONT font_ = nullptr;
  std::string name_ = "Arial";
  double points_ = 8;
  bool bold_ = false, italic_ = false, underline_ = false, strike_ = false, stale_ = true;
};

// Fills the rectangle with one colour.
void FillWith(HDC dc, const RECT& rc, Colour colour);

}  // namespace vulser::win32
