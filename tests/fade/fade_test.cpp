#include "fade/fade.h"

#include "fade/fade_engine.h"
#include "text/utf8.h"
#include "reference_fade.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vulser {
namespace {

constexpr Colour kRed = 255, kGreen = 65280, kBlue = 16711680, kWhite = 16777215, kBlack = 0;

struct Unit {
  std::string colour;  // six digits, red first
  std::string wave;
  std::string ch;
};

// Splits a FadeHtml into its units, failing the test on any stray byte.
std::vector<Unit> Units(std::string_view html, bool wave = false) {
  std::vector<Unit> units;
  std::size_t pos = 0;
  while (pos < html.size()) {
    EXPECT_EQ(html.substr(pos, 13), "<Font Color=#") << "at byte " << pos;
    EXPECT_EQ(html.substr(pos + 19, 1), ">");
    Unit u{std::string(html.substr(pos + 13, 6)), "", ""};
    pos += 20;
    if (wave) {
      const std::size_t n = html.substr(pos, 2) == "</" ? 6 : 5;
      u.wave = html.substr(pos, n);
      pos += n;
    }
    const std::size_t n = utf8::CharBytes(html, pos);
    u.ch = html.substr(pos, n);
    pos += n;
    units.push_back(u);
  }
  return units;
}

std::vector<std::string> Colours(std::string_view html) {
  std::vector<std::string> out;
  for (const auto& u : Units(html)) out.push_back(u.colour);
  return out;
}

using Strings = std::vector<std::string>;

TEST(Fade, FiveColoursDealtOverEightAndNineCharacters) {
  EXPECT_EQ(Colours(Fade5(kRed, kGreen, kBlue, kWhite, kBlack, "abcdefgh", false)),
            (Strings{"808000", "00FF00", "008080", "0000FF", "8080FF", "FFFFFF", "808080", "000000"}));
  const auto nine = Colours(Fade5(kRed, kGreen, kBlue, kWhite, kBlack, "abcdefghi", false));
  EXPECT_EQ(Strings(nine.begin(), nine.begin() + 3), (Strings{"AA5500", "55AA00", "00FF00"}));
}

TEST(Fade, TwoColoursBlackToWhite) {
  const std::string ab = Fade2(kBlack, kWhite, "ab", false);
  EXPECT_EQ(ab, "<Font Color=#808080>a<Font Color=#FFFFFF>b");
  EXPECT_EQ(ab.size(), 42U);
  EXPECT_EQ(Colours(Fade2(kBlack, kWhite, "abcd", false)), (Strings{"404040", "808080", "BFBFBF", "FFFFFF"}));
}

TEST(Fade, HalvesGoToEven) {
  EXPECT_EQ(Colours(Fade2(2, 3, "ab", false)), (Strings{"020000", "030000"}));
  EXPECT_EQ(Colours(Fade2(1, 2, "ab", false)), (Strings{"020000", "020000"}));
}

TEST(Fade, DoubleAgainstSinglePrecision) {
  // 7 * 29/14 is 14.5: double lands a hair above, single a hair below.
  EXPECT_EQ(Colours(Fade2(0, 29, std::string(14, 'x'), false))[6], "0F0000");
  EXPECT_EQ(Colours(Fade3(0, 29, 29, std::string(28, 'x'), false))[6], "0E0000");
  EXPECT_EQ(Colours(Fade4(0, 29, 29, 29, std::string(42, 'x'), false))[6], "0E0000");
  EXPECT_EQ(Colours(Fade5(0, 29, 29, 29, 29, std::string(56, 'x'), false))[6], "0E0000");
}

TEST(Fade, EmptyOneAndTwoCharacters) {
  const Colour c[] = {10, 20, 30, 40, 50};  // reds
  const struct {
    std::size_t count;
    Strings one, two;
  } cases[] = {{2, {"140000"}, {"0F0000", "140000"}},
               {3, {"1E0000"}, {"140000", "1E0000"}},
               {4, {"140000"}, {"140000", "1E0000"}},
               {5, {"140000"}, {"140000", "1E0000"}}};
  for (const auto& k : cases) {
    const std::span<const Colour> colours(c, k.count);
    EXPECT_EQ(FadeN(colours, "", false), "") << k.count;
    EXPECT_EQ(Colours(FadeN(colours, "a", false)), k.one) << k.count;
    EXPECT_EQ(Colours(FadeN(colours, "ab", false)), k.two) << k.count;
  }
}

// Alternating black and white make every segment end on an exact colour that
// no other character of a short text reaches, which shows the split.
std::vector<std::size_t> SegmentLengths(std::size_t count, std::size_t length) {
  const Colour c[] = {kBlack, kWhite, kBlack, kWhite, kBlack};
  std::vector<std::size_t> lengths(1, 0);
  std::size_t segment = 1;
  for (const auto& colour : Colours(FadeN(std::span(c, count), std::string(length, 'x'), false))) {
    ++lengths.back();
    if (colour == (segment % 2 ? "FFFFFF" : "000000")) {
      ++segment;
      lengths.push_back(0);
    }
  }
  lengths.pop_back();
  return lengths;
}

TEST(Fade, SegmentSplits) {
  using Sizes = std::vector<std::size_t>;
  const struct {
    std::size_t count, length;
    Sizes lengths;
  } cases[] = {
      {3, 5, {2, 3}},       {3, 7, {4, 3}},         {4, 7, {3, 2, 2}},        {5, 7, {2, 2, 2, 1}},
      {3, 18, {9, 9}},      {4, 18, {6, 6, 6}},     {5, 18, {5, 5, 4, 4}},    {3, 92, {46, 46}},
      {4, 92, {31, 31, 30}}, {5, 92, {23, 23, 23, 23}}, {3, 9, {4, 5}},      {3, 11, {6, 5}},
  };
  for (const auto& k : cases) EXPECT_EQ(SegmentLengths(k.count, k.length), k.lengths) << k.count << "/" << k.length;
}

TEST(Fade, LastCharacterHasLastColourOnceTheLastSegmentHoldsOne) {
  const Colour c[] = {0x102030, 0xA0B0C0, 0x0F0E0D, 0x7F3E11, 0x123456};
  for (std::size_t count = 2; count <= 5; ++count) {
    const std::size_t from = count <= 3 ? 1 : count - 1;
    for (std::size_t length = from; length < 120; ++length) {
      const auto colours = Colours(FadeN(std::span(c, count), std::string(length, 'x'), false));
      ASSERT_EQ(colours.size(), length);
      ASSERT_EQ(colours.back(), HtmlColourText(ColourToRgb(c[count - 1]))) << count << "/" << length;
    }
  }
}

TEST(Fade, EqualColoursGiveThatColourThroughout) {
  EXPECT_EQ(Colours(Fade3(0x336699, 0x336699, 0x336699, "same colour", false)), Strings(11, "996633"));
}

TEST(Fade, EveryCharacterGetsItsOwnUnitUnchanged) {
  const std::string text = "a <b> & #\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const auto units = Units(Fade4(kRed, kGreen, kBlue, kWhite, text, false));
  Strings chars;
  for (const auto& u : units) chars.push_back(u.ch);
  EXPECT_EQ(chars, (Strings{"a", " ", "<", "b", ">", " ", "&", " ", "#", "\xC3\xA9", "\xE2\x82\xAC",
                            "\xF0\x9F\x98\x80"}));
}

TEST(Fade, WaveRunsThroughTheWholeText) {
  const auto units = Units(Fade2(kBlack, kWhite, "abcde", true), true);
  ASSERT_EQ(units.size(), 5U);
  const Strings waves = {"<sup>", "</sup>", "<sub>", "</sub>", "<sup>"};
  const Strings colours = {"333333", "666666", "999999", "CCCCCC", "FFFFFF"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(units[i].wave, waves[i]);
    EXPECT_EQ(units[i].colour, colours[i]);
  }
  EXPECT_EQ(Units(Fade3(kBlack, kWhite, kRed, "abc", true), true)[2].wave, "<sub>");
  EXPECT_EQ(Fade5(kBlack, kWhite, kRed, kGreen, kBlue, "abcdefg", true).size(), 7 * 20 + 7 + 5 + 6 + 5 + 6 + 5 + 6 + 5);
}

TEST(Fade, DealingPassesLetEventsRun) {
  const struct {
    std::size_t count, length;
    int passes;
  } cases[] = {{4, 0, 1}, {4, 1, 1}, {4, 3, 1}, {4, 5, 2}, {4, 7, 3},
               {5, 0, 1}, {5, 4, 1}, {5, 5, 2}, {5, 8, 2}, {5, 9, 3},
               {2, 9, 0}, {3, 9, 0}};
  const Colour c[5] = {};
  for (const auto& k : cases) {
    int passes = 0;
    FadeN(std::span(c, k.count), std::string(k.length, 'x'), false, [&] { ++passes; });
    EXPECT_EQ(passes, k.passes) << k.count << "/" << k.length;
  }
}

// The engine takes the components it is given as they are: the hook DLL
// fades with the swatches another process told it.
TEST(Fade, ComponentsOutOfRangeAreTakenAsTheNearestEnd) {
  const auto faded = [](std::span<const RgbTriple> colours) {
    std::string out(FadeBytes(colours.size(), "abcdefgh", false), '\0');
    FadeInto(colours, "abcdefgh", false, out.data());
    return out;
  };
  const RgbTriple low{-5, 300, 128}, high{255, -1, 0}, lowIn{0, 255, 128}, highIn{255, 0, 0};
  const RgbTriple wild[] = {low, high, low, high, {-32768, 32767, 7}};
  const RgbTriple tame[] = {lowIn, highIn, lowIn, highIn, {0, 255, 7}};
  for (std::size_t count : {2, 5}) {
    EXPECT_EQ(faded(std::span(wild, count)), faded(std::span(tame, count))) << count << " colours";
  }
}

TEST(Fade, LongTextsFadeWhole) {
  const std::size_t length = 1'000'003;  // far past the 16-bit count
  const std::string html = Fade5(kRed, kGreen, kBlue, kWhite, 0x010203, std::string(length, 'x'), false);
  ASSERT_EQ(html.size(), 21 * length);
  EXPECT_EQ(html.substr(html.size() - 21), "<Font Color=#030201>x");
  EXPECT_EQ(html.substr(0, 21), "<Font Color=#FF0000>x");  // a step of -0.001 rounds away
}

// Every fade, by whatever road it takes, gives the plain writer's bytes. The
// road of long segments is taken here from 1 and from 9 characters on.
TEST(Fade, EveryRoadGivesTheReferenceBytes) {
  std::mt19937 random(20261213);
  const auto text = [&random](std::size_t length, bool ascii) {
    std::string t(length, 'x');
    for (char& ch : t) ch = static_cast<char>(ascii ? 32 + random() % 95 : random() % 256);
    return t;
  };
  std::vector<std::size_t> lengths;
  // Every tail past the eight-at-a-time stride and the 256-character blocks,
  // per segment, and lengths that split segments unevenly.
  for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (std::size_t n : {255, 256, 257, 511, 1023, 1024, 1025, 1029, 4099, 32767}) lengths.push_back(n);
  for (std::size_t n = 2; n <= 5; ++n) {
    for (std::size_t length : lengths) {
      for (int round = 0; round < 3; ++round) {
        Colour c[5];
        for (Colour& colour : c) colour = random() & 0xFFFFFF;
        const std::span<const Colour> colours(c, n);
        const std::string t = text(length, round < 2);
        for (bool wave : {false, true}) {
          const std::string expected = reference::FadeN(colours, t, wave);
          const auto where = "Fade" + std::to_string(n) + " of " + std::to_string(length) + " characters, wave " +
                             std::to_string(wave);
          ASSERT_EQ(FadeN(colours, t, wave), expected) << where;
          ASSERT_EQ(FadeNWithLongSegmentsFrom(1, colours, t, wave), expected) << where << ", long from 1";
          ASSERT_EQ(FadeNWithLongSegmentsFrom(9, colours, t, wave), expected) << where << ", long from 9";
        }
      }
    }
  }
}

}  // namespace
}  // namespace vulser
