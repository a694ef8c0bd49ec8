// Windows-1252, the ANSI code page of the in-memory desktop.
#pragma once

#include <string>
#include <string_view>

namespace vulser::sim {

// Characters the code page lacks become "?".
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view bytes);

}  // namespace vulser::sim
