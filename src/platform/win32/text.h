// Text between the program's UTF-8 and Windows' UTF-16, through a code page
// (UTF-8 unless another is named). No <windows.h> here.
#pragma once

#include <string>
#include <string_view>

namespace vulser::win32 {

inline constexpr unsigned kUtf8CodePage = 65001;  // CP_UTF8

std::wstring Widen(std::string_view text, unsigned codePage = kUtf8CodePage);
std::string Narrow(std::wstring_view wide, unsigned codePage = kUtf8CodePage);

}  // namespace vulser::win32
