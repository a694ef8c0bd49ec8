#include "win32/text.h"

#include "text/utf8.h"
#include "text/box_text.h"

#include <windows.h>

#include <algorithm>

namespace vulser::win32 {

std::wstring Widen(std::string_view text, unsigned codePage) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(std::wstring_view wide, unsigned codePage) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string text(static_cast<std::size_t>(std::max(n, 0)), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
  return text;
}

std::string NarrowEach(std::string_view utf8, unsigned codePage) {
  // Malformed bytes read as everywhere in our code (text/utf8.h).
  const std::u16string units = utf8::ToUtf16(utf8);
  std::wstring wide(units.begin(), units.end());
  wide.resize(boxtext::OneUnitEach(wide.data(), wide.size()));
  return Narrow(wide, codePage);
}

}  // namespace vulser::win32
