#include "fade/fade.h"

#include "fade/fade_engine.h"
#include "text/utf8.h"

#include <array>

namespace vulser {

namespace {

std::string Render(std::span<const RgbTriple> colours, std::string_view text, bool wave,
                   std::size_t longSegment = kLongSegment) {
  const std::size_t size = FadeBytes(colours.size(), text, wave);
  std::string out;
  // Every byte is written once, with no zero fill before. (The capacity
  // comes first: GCC 12's library sizes the string wrongly when the call
  // itself has to grow it.)
  out.reserve(size);
  out.resize_and_overwrite(size, [&](char* data, std::size_t n) {
    FadeInto(colours, text, wave, data, longSegment);
    return n;
  });
  return out;
}

// Fade4 and Fade5 deal the characters to their segments one at a time, and
// every pass over the segments first lets pending events run. Only the counts
// matter, so the engine works them out directly; the events run as often as
// the passes would have run them (once for an empty text).
void DealingPasses(std::size_t colourCount, std::string_view text, const EventPump& events) {
  if (!events || colourCount < 4) return;
  const std::size_t length = utf8::Length(text), segments = colourCount - 1;
  const std::size_t passes = length == 0 ? 1 : (length + segments - 1) / segments;
  for (std::size_t i = 0; i < passes; ++i) events();
}

}  // namespace

std::string Fade2(Colour c1, Colour c2, std::string_view text, bool wave) {
  const Colour c[] = {c1, c2};
  return FadeN(c, text, wave);
}

std::string Fade3(Colour c1, Colour c2, Colour c3, std::string_view text, bool wave) {
  const Colour c[] = {c1, c2, c3};
  return FadeN(c, text, wave);
}

std::string Fade4(Colour c1, Colour c2, Colour c3, Colour c4, std::string_view text, bool wave,
                  const EventPump& events) {
  const Colour c[] = {c1, c2, c3, c4};
  return FadeN(c, text, wave, events);
}

std::string Fade5(Colour c1, Colour c2, Colour c3, Colour c4, Colour c5, std::string_view text, bool wave,
                  const EventPump& events) {
  const Colour c[] = {c1, c2, c3, c4, c5};
  return FadeN(c, text, wave, events);
}

namespace {

// The colours as the engine takes them: 2 to 5, else none.
std::span<const RgbTriple> RgbOf(std::span<const Colour> colours, std::array<RgbTriple, kMaxFadeColours>& rgb) {
  if (colours.size() < 2 || colours.size() > rgb.size()) return {};
  for (std::size_t i = 0; i < colours.size(); ++i) rgb[i] = ColourToRgb(colours[i]);
  return {rgb.data(), colours.size()};
}

}  // namespace

std::string FadeN(std::span<const Colour> colours, std::string_view text, bool wave, const EventPump& events) {
  std::array<RgbTriple, kMaxFadeColours> rgb;
  const auto c = RgbOf(colours, rgb);
  DealingPasses(c.size(), text, events);
  return Render(c, text, wave);
}

std::string FadeNWithLongSegmentsFrom(std::size_t longSegment, std::span<const Colour> colours,
                                      std::string_view text, bool wave) {
  std::array<RgbTriple, kMaxFadeColours> rgb;
  return Render(RgbOf(colours, rgb), text, wave, longSegment);
}

std::vector<RgbTriple> FadeColours(std::span<const Colour> colours, std::size_t length) {
  std::array<RgbTriple, kMaxFadeColours> rgb;
  const auto c = RgbOf(colours, rgb);
  if (c.empty()) return {};
  std::vector<RgbTriple> out(length);
  FadeColoursInto(c, length, out.data());
  return out;
}

}  // namespace vulser
