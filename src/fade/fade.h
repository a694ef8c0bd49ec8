// The fade: a line of text and two to five colours in, chat HTML out, one
// "<Font Color=#RRGGBB>" unit per character.
//
// Text is UTF-8 and a character is one code point. Lengths are counted in
// size_t, so any text fades whole and in linear time.
#pragma once

#include "fade/colour.h"
#include "fade/fade_engine.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vulser {

// Lets the caller's pending window events run; Fade4 and Fade5 call it at the
// start of every dealing pass. May be empty.
using EventPump = std::function<void()>;

std::string Fade2(Colour c1, Colour c2, std::string_view text, bool wave);
std::string Fade3(Colour c1, Colour c2, Colour c3, std::string_view text, bool wave);
std::string Fade4(Colour c1, Colour c2, Colour c3, Colour c4, std::string_view text, bool wave,
                  const EventPump& events = {});
std::string Fade5(Colour c1, Colour c2, Colour c3, Colour c4, Colour c5, std::string_view text, bool wave,
                  const EventPump& events = {});

// The entry for colours.size() (2 to 5): Fade2 .. Fade5. Any other count
// gives the empty text.
std::string FadeN(std::span<const Colour> colours, std::string_view text, bool wave,
                  const EventPump& events = {});

// The colour FadeN gives each character of a text `length` characters long,
// in order: the digits of each character's unit, for writers of other
// markups. Any colour count but 2 to 5 gives none.
std::vector<RgbTriple> FadeColours(std::span<const Colour> colours, std::size_t length);

// FadeN with the road of long segments taken from `longSegment` characters
// on (kLongSegment at the most). The bytes are the same at any length, so
// tests check that road on short texts.
std::string FadeNWithLongSegmentsFrom(std::size_t longSegment, std::span<const Colour> colours,
                                      std::string_view text, bool wave);

}  // namespace vulser
