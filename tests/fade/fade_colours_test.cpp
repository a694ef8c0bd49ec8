#include "fade/fade.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vulser {
namespace {

// The digits of every unit of an ASCII fade without the wave (21 bytes each).
std::vector<std::string> UnitColours(const std::string& html) {
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos + 21 <= html.size(); pos += 21) out.push_back(html.substr(pos + 13, 6));
  return out;
}

std::vector<std::string> Texts(const std::vector<RgbTriple>& colours) {
  std::vector<std::string> out;
  for (const auto& c : colours) out.push_back(HtmlColourText(c));
  return out;
}

TEST(FadeColours, AgreeWithTheUnitsTheFadeWrites) {
  std::mt19937 random(21);
  std::vector<std::vector<Colour>> sets = {{0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000},
                                           {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF},
                                           {0x000000, 0x000002, 0x000100, 0x010000, 0xFFFFFF}};
  for (int i = 0; i < 4; ++i) {
    sets.push_back({});
    for (int k = 0; k < 5; ++k) sets.back().push_back(random() & 0xFFFFFF);
  }
  for (std::size_t n = 2; n <= 5; ++n) {
    for (const auto& set : sets) {
      const std::span<const Colour> colours(set.data(), n);
      for (std::size_t length : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 31, 255, 256, 257, 1000, 4099}) {
        const std::string text(length, 'x');
        EXPECT_EQ(Texts(FadeColours(colours, length)), UnitColours(FadeN(colours, text, false)))
            << n << " colours from " << set[0] << ", " << length << " characters";
      }
    }
  }
}

TEST(FadeColours, NoneForACountTheFadeDoesNotTake) {
  const Colour colours[6] = {};
  EXPECT_TRUE(FadeColours(std::span(colours, 1), 5).empty());
  EXPECT_TRUE(FadeColours(std::span(colours, 6), 5).empty());
}

}  // namespace
}  // namespace vulser
