#include "sim/cp1252.h"

#include "text/utf8.h"

namespace vulser::sim {

namespace {
// 0x80..0x9F; the five holes map to the C1 controls, as Windows does.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = utf8::Decode(utf8, pos);
    char byte = '?';
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      byte = static_cast<char>(cp);
    } else {
      for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp) byte = static_cast<char>(0x80 + i);
      }
    }
    out += byte;
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) utf8::Append(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b, out);
  return out;
}

}  // namespace vulser::sim
