#include "fade/colour.h"

#include "text/hex.h"
#include "text/utf8.h"

#include <vector>

namespace vulser {

std::string ColourHex6(std::uint32_t value) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = kHexDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  std::string text(n < 6 ? 6 - n : 0, '0');
  while (n > 0) text += digits[--n];
  return text;
}

std::int16_t HexDigitValue(std::string_view ch) {
  if (ch.size() != 1) return 0;
  const char c = ch[0];
  if (c >= '0' && c <= '9') return static_cast<std::int16_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::int16_t>(c - 'A' + 10);
  return 0;
}

float HexTextValue(std::string_view text) {
  // Characters, not bytes: a non-ASCII character is one place worth 0.
  std::vector<std::string_view> chars;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t n = utf8::CharBytes(text, pos);
    chars.push_back(text.substr(pos, n));
    pos += n;
  }
  const std::size_t first = chars.size() > 8 ? chars.size() - 8 : 0;
  float total = 0.0F;
  float weight = 1.0F;  // 16^k, exact in single precision up to 16^7
  for (std::size_t i = chars.size(); i-- > first; weight *= 16.0F) {
    std::string_view ch = chars[i];
    char upper[1];
    if (ch.size() == 1 && ch[0] >= 'a' && ch[0] <= 'z') {
      upper[0] = static_cast<char>(ch[0] - 'a' + 'A');
      ch = std::string_view(upper, 1);
    }
    total = static_cast<float>(total + static_cast<float>(HexDigitValue(ch)) * weight);
  }
  return total;
}

RgbTriple ColourToRgb(Colour colour) {
  if (colour <= 0xFFFFFF) {
    return {static_cast<std::int16_t>(colour & 0xFF), static_cast<std::int16_t>((colour >> 8) & 0xFF),
            static_cast<std::int16_t>((colour >> 16) & 0xFF)};
  }
  // A wider value is split on its longer hex text: blue from the first pair,
  // green from the second, red from the last.
  const std::string t = ColourHex6(colour);
  const auto pair = [](std::string_view p) {
    return static_cast<std::int16_t>(HexDigitValue(p.substr(0, 1)) * 16 + HexDigitValue(p.substr(1, 1)));
  };
  return {pair(std::string_view(t).substr(t.size() - 2)), pair(std::string_view(t).substr(2, 2)),
          pair(std::string_view(t).substr(0, 2))};
}

Colour RgbToColour(int red, int green, int blue) {
  return static_cast<Colour>(red + 256 * green + 65536 * blue);
}

std::string HtmlColourText(const RgbTriple& rgb) {
  return ColourHex6(RgbToColour(rgb.blue, rgb.green, rgb.red));
}

}  // namespace vulser
