// Reading a chat box's text whole, in any code page: the one rule that the
// chat bridge (from our program) and the hook DLL (inside the client) share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vulser::platform {

// The length to read a box's text by, from its answers to WM_GETTEXTLENGTH
// asked in UTF-16 (`wide`) and in its own code page (`own`). Wine answers
// the wide length of an ANSI box by reading as many bytes as the box's own
// answer, which falls short of its text when the box counts in characters
// (as a rich edit box does); the box's own answer, in bytes or in
// characters, is never less than its text's UTF-16 units.
constexpr std::intptr_t BoxTextLength(std::intptr_t wide, std::intptr_t own) { return std::max(wide, own); }

// The UTF-16 units to lend for that length, with the closing zero: Wine
// lends an ANSI box as many bytes as the wide buffer has units, and a
// double-byte code page takes two bytes a character.
constexpr std::size_t BoxTextBuffer(std::size_t length) { return length * 2 + 1; }

}  // namespace vulser::platform
