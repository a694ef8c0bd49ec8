// ASCII text: the Enter key's character, letter case, and words between
// blanks. Bytes outside A-Z, those of UTF-8 included, are left as they are.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vulser::ascii {

// The Enter key as a character (WM_CHAR's): a carriage return.
inline constexpr char32_t kEnterChar = 13;

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Lower(x) == Lower(y);
         });
}

// The words between single blanks: n blanks make n + 1 words, empty ones
// where blanks stand together or at either end. The empty text has none.
inline std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  if (text.empty()) return words;
  for (std::size_t start = 0;;) {
    const std::size_t blank = text.find(' ', start);
    words.emplace_back(text.substr(start, blank - start));
    if (blank == std::string_view::npos) return words;
    start = blank + 1;
  }
}

}  // namespace vulser::ascii
