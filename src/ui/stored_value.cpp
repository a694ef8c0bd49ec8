#include "ui/stored_value.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vulser::ui {

std::optional<int> ParseStoredValue(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  // Check the shape first: strtod alone would also take hex, "inf" and "nan".
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  const double value = std::nearbyint(std::strtod(std::string(text).c_str(), nullptr));
  if (!(value >= -32768 && value <= 32767)) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace vulser::ui
