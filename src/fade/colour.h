// Colour values as the window system packs them, and the hex texts the fade
// and the preview read and write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vulser {

// Red in bits 0-7, green in 8-15, blue in 16-23.
using Colour = std::uint32_t;

struct RgbTriple {
  std::int16_t red = 0;
  std::int16_t green = 0;
  std::int16_t blue = 0;
  friend bool operator==(const RgbTriple&, const RgbTriple&) = default;
};

// Upper-case hex of the value, padded to at least six digits. Reads blue,
// green, red for a Colour.
std::string ColourHex6(std::uint32_t value);

// "0".."9", "A".."F" -> 0..15; anything else (lower case included) -> 0.
std::int16_t HexDigitValue(std::string_view ch);

// Hex text to a number, either case, last eight characters only; non-digits
// count 0 but keep their place. Summed in single precision.
float HexTextValue(std::string_view text);

RgbTriple ColourToRgb(Colour colour);
Colour RgbToColour(int red, int green, int blue);

// Six hex digits red, green, blue.
std::string HtmlColourText(const RgbTriple& rgb);

}  // namespace vulser
