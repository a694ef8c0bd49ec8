// Walking UTF-8 text one character (code point) at a time.
//
// A character starts at the first byte and at every byte that is not a
// continuation byte (10xxxxxx). Valid UTF-8 is split at code points; stray
// continuation bytes in broken input stay glued to the character before them,
// so nothing is ever dropped or read past the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vulser::utf8 {

inline bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// UTF-16's surrogates: a high one, then a low one, stand for one character
// outside the Basic Multilingual Plane; no character is one.
constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }
constexpr bool IsSurrogate(char32_t unit) { return IsHighSurrogate(unit) || IsLowSurrogate(unit); }

// Number of characters in the text.
inline std::size_t Length(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += !IsContinuation(c);
  if (!text.empty() && IsContinuation(static_cast<unsigned char>(text[0]))) ++n;
  return n;
}

// Byte length of the character that starts at `pos`.
inline std::size_t CharBytes(std::string_view text, std::size_t pos) {
  std::size_t end = pos + 1;
  while (end < text.size() && IsContinuation(static_cast<unsigned char>(text[end]))) ++end;
  return end - pos;
}

// Decodes one code point at `pos` (advancing it). Malformed bytes decode as
// U+FFFD.
char32_t Decode(std::string_view text, std::size_t& pos);

// Appends the code point as UTF-8.
void Append(char32_t cp, std::string& out);

// True when the text is well-formed UTF-8 (no overlongs, no surrogates).
bool IsValid(std::string_view text);

// To and from UTF-16, the text of Windows' wide calls. A character outside
// the Basic Multilingual Plane is a surrogate pair there; a lone surrogate
// in UTF-16 comes out as U+FFFD.
std::u16string ToUtf16(std::string_view text);
std::string FromUtf16(std::u16string_view text);

}  // namespace vulser::utf8
