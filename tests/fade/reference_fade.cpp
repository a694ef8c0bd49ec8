#include "reference_fade.h"

#include <cmath>
#include <vector>

namespace vulser::reference {

namespace {

// A character starts at the first byte and at every byte that is not a
// UTF-8 continuation byte (10xxxxxx).
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= text.size(); ++i) {
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      characters.push_back(text.substr(start, i - start));
      start = i;
    }
  }
  return characters;
}

// The j-th of n characters from component a to b: step = (b - a) / n, value
// = a + j * step, rounded to the nearest whole number, halves to even (the
// default rounding mode). Fade2 works in double precision; the others in
// single precision, each of step, product and sum rounded to it before use
// (n and j are exact in single precision below 2^24).
int Component(bool single, int a, int b, std::size_t n, std::size_t j) {
  if (single) {
    const float step = static_cast<float>(b - a) / static_cast<float>(n);
    const float product = static_cast<float>(j) * step;
    const float sum = static_cast<float>(a) + product;
    return static_cast<int>(std::nearbyint(sum));
  }
  const double step = static_cast<double>(b - a) / static_cast<double>(n);
  return static_cast<int>(std::nearbyint(a + static_cast<double>(j) * step));
}

// How many characters each segment takes.
std::vector<std::size_t> SegmentLengths(std::size_t colours, std::size_t length) {
  switch (colours) {
    case 2: return {length};
    case 3: {
      // Half the length, rounded to the nearest whole number, halves to even.
      const auto first = static_cast<std::size_t>(std::nearbyint(static_cast<double>(length) / 2));
      return {first, length - first};
    }
    default: {
      // Dealt one character at a time: segment 1, 2, ... and round again.
      std::vector<std::size_t> lengths(colours - 1, 0);
      for (std::size_t i = 0; i < length; ++i) ++lengths[i % lengths.size()];
      return lengths;
    }
  }
}

}  // namespace

std::string FadeN(std::span<const Colour> colours, std::string_view text, bool wave) {
  static constexpr const char* kWaveTags[4] = {"<sup>", "</sup>", "<sub>", "</sub>"};
  if (colours.size() < 2 || colours.size() > 5) return {};
  const std::vector<std::string_view> characters = Characters(text);
  const std::vector<std::size_t> lengths = SegmentLengths(colours.size(), characters.size());
  const bool single = colours.size() > 2;
  std::string html;
  std::size_t next = 0;  // the next character
  int waveCounter = 0;
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    const RgbTriple a = ColourToRgb(colours[s]), b = ColourToRgb(colours[s + 1]);
    for (std::size_t j = 1; j <= lengths[s]; ++j) {
      const RgbTriple colour{static_cast<std::int16_t>(Component(single, a.red, b.red, lengths[s], j)),
                             static_cast<std::int16_t>(Component(single, a.green, b.green, lengths[s], j)),
                             static_cast<std::int16_t>(Component(single, a.blue, b.blue, lengths[s], j))};
      html += "<Font Color=#" + HtmlColourText(colour) + ">";
      if (wave) {
        waveCounter = waveCounter % 4 + 1;
        html += kWaveTags[waveCounter - 1];
      }
      html += characters[next++];
    }
  }
  return html;
}

}  // namespace vulser::reference
