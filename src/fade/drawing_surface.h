// What the preview draws on: a picture box to draw text into, in pixels,
// keeping what it drew. The toolkits provide it.
#pragma once

#include "fade/colour.h"

#include <string>
#include <string_view>

namespace vulser {

class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;
  virtual void SetFontName(const std::string& name) = 0;
  virtual void SetFontSize(double points) = 0;
  virtual void SetBold(bool on) = 0;
  virtual void SetItalic(bool on) = 0;
  virtual void SetUnderline(bool on) = 0;
  virtual void SetStrikethrough(bool on) = 0;
  virtual void SetTextColour(Colour colour) = 0;
  // Fills the surface with its background colour.
  virtual void Clear() = 0;
  // Draws with the top-left corner of the text's cell at (x, y).
  virtual void DrawTextAt(int x, int y, std::string_view text) = 0;
  // Width in pixels of the text in the current font.
  virtual int TextWidth(std::string_view text) = 0;
};

}  // namespace vulser
