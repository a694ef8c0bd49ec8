// A chat box's text in any code page: the rules that the chat bridge (from
// our program) and the hook DLL (inside the client) share for reading it
// whole and for writing it one character for each of ours.
#pragma once

#include "text/utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vulser::boxtext {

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

// Text on its way into a box, in UTF-16 units, made one unit for each
// character, in place, as every code page of Windows takes one character
// for a unit: so a fade keeps one character under each tag. A character
// outside the Basic Multilingual Plane (a surrogate pair, which no ANSI
// code page holds) becomes one "?". Returns the units kept.
template <class Unit>
std::size_t OneUnitEach(Unit* units, std::size_t n) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const bool pair = utf8::IsHighSurrogate(units[i]) && i + 1 < n && utf8::IsLowSurrogate(units[i + 1]);
    units[kept++] = pair ? Unit('?') : units[i];
    i += pair ? 1 : 0;
  }
  return kept;
}

}  // namespace vulser::boxtext
