// Text between the program's UTF-8 and Windows' UTF-16, through a code page
// (UTF-8 unless another is named). No <windows.h> here.
#pragma once

#include <string>
#include <string_view>

namespace vulser::win32 {

inline constexpr unsigned kUtf8CodePage = 65001;  // CP_UTF8

std::wstring Widen(std::string_view text, unsigned codePage = kUtf8CodePage);
std::string Narrow(std::wstring_view wide, unsigned codePage = kUtf8CodePage);

// UTF-8 into a code page of Windows, one character of it for each
// character of the text, so that a fade keeps one character under each tag:
// one the code page lacks becomes Windows' best fit for it there ("a" for
// "ā" in 1252, "e" for "é" in 1251), or the code page's default character
// ("?"); one outside the Basic Multilingual Plane, which Windows would give
// as two, becomes "?".
std::string NarrowEach(std::string_view utf8, unsigned codePage);

}  // namespace vulser::win32
