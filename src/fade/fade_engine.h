// The fade's engine: writes a fade into the caller's buffer and gives each
// character's colour, allocating nothing and throwing nothing. Fade2..Fade5
// (fade/fade.h) are built on it, and so is the hook that fades inside the
// chat client, which must bound its memory.
#pragma once

#include "fade/colour.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace vulser {

// A fade takes two to five colours (Fade2 .. Fade5).
inline constexpr std::size_t kMaxFadeColours = 5;

// A segment of this many characters or more is worked out with each
// character's number in double precision: single precision holds whole
// numbers exactly only below 2^24.
inline constexpr std::size_t kLongSegment = std::size_t{1} << 24;

// The bytes FadeInto writes for the text over `colourCount` colours (2 to 5;
// 0 for any other count).
std::size_t FadeBytes(std::size_t colourCount, std::string_view text, bool wave);

// The fade of `colours.size()` colours (Fade2 .. Fade5 of fade/fade.h):
// writes exactly FadeBytes(colours.size(), text, wave) bytes to `out`.
// Segments of `longSegment` characters or more take the double-precision
// road (kLongSegment but for tests, which check it on short texts).
void FadeInto(std::span<const RgbTriple> colours, std::string_view text, bool wave, char* out,
              std::size_t longSegment = kLongSegment);

// The colour FadeInto gives each character of a text `length` characters
// long, written to `out[0 .. length)`. Nothing for a count but 2 to 5.
void FadeColoursInto(std::span<const RgbTriple> colours, std::size_t length, RgbTriple* out);

}  // namespace vulser
