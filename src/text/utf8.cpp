#include "text/utf8.h"

namespace vulser::utf8 {

char32_t Decode(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  const std::size_t n = CharBytes(text, pos);
  pos += n;
  if (lead < 0x80) return n == 1 ? lead : U'\uFFFD';
  int want;
  char32_t cp;
  if ((lead & 0xE0) == 0xC0) {
    want = 2, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    want = 3, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    want = 4, cp = lead & 0x07;
  } else {
    return U'\uFFFD';
  }
  if (static_cast<int>(n) != want) return U'\uFFFD';
  for (std::size_t i = pos - n + 1; i < pos; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[want] || cp > 0x10FFFF || IsSurrogate(cp)) return U'\uFFFD';
  return cp;
}

void Append(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValid(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = Decode(text, pos);
    if (cp == U'\uFFFD' && text.substr(start, pos - start) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = Decode(text, pos);
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    char32_t cp = unit;
    if (IsSurrogate(unit)) {
      const bool pair = IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
      cp = pair ? 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[++i] - 0xDC00) : U'\uFFFD';
    }
    Append(cp, out);
  }
  return out;
}

}  // namespace vulser::utf8
