// Reading a saved slider value back from its text.
#pragma once

#include <optional>
#include <string_view>

namespace vulser::ui {

// A decimal number (blanks around it, a sign, a fraction and an exponent
// allowed) rounded half to even into a 16-bit whole number. Anything else,
// the empty text included, or a number outside -32768..32767: nothing.
std::optional<int> ParseStoredValue(std::string_view text);

}  // namespace vulser::ui
