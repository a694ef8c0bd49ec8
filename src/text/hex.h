// Hex digits as the program writes them: upper case.
#pragma once

namespace vulser {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace vulser
