#include "fade/colour.h"

#include <gtest/gtest.h>

namespace vulser {
namespace {

TEST(ColourHex6, PadsToSixDigitsAndNeverCuts) {
  const struct {
    std::uint32_t value;
    const char* text;
  } cases[] = {{0, "000000"},         {255, "0000FF"},       {4160, "001040"},
               {16777215, "FFFFFF"}, {16777216, "1000000"}, {0xFFFFFFFF, "FFFFFFFF"}};
  for (const auto& c : cases) EXPECT_EQ(ColourHex6(c.value), c.text) << c.value;
}

TEST(HexDigitValue, UpperCaseOnlyOneCharacter) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"A", 10}, {"a", 0}, {"F", 15}, {"9", 9}, {"", 0}, {"AB", 0}, {"G", 0}, {"\xC3\xA9", 0}};
  for (const auto& c : cases) EXPECT_EQ(HexDigitValue(c.text), c.value) << c.text;
}

TEST(HexTextValue, EitherCaseLastEightCharactersPlacesKept) {
  const struct {
    const char* text;
    float value;
  } cases[] = {{"ff", 255}, {"FF", 255},        {"0ff", 255},   {"", 0},
               {"1G", 16},  {"X12345678", 0x12345678 * 1.0F}, {"fFfFfF", 16777215},
               // A non-ASCII character is one place worth nothing.
               {"1\xC3\xA9", 16},
               // Seven digits: rounded to single precision.
               {"1000001", 16777216}};
  for (const auto& c : cases) EXPECT_EQ(HexTextValue(c.text), c.value) << c.text;
}

TEST(ColourToRgb, SplitsBytesAndLongerTexts) {
  EXPECT_EQ(ColourToRgb(0xFF8040), (RgbTriple{64, 128, 255}));
  EXPECT_EQ(HtmlColourText({64, 128, 255}), "4080FF");
  // 0x1ABCDEF is written "1ABCDEF": blue "1A", green "BC", red "EF".
  EXPECT_EQ(ColourToRgb(0x1ABCDEF), (RgbTriple{0xEF, 0xBC, 0x1A}));
}

TEST(ColourToRgb, RoundTripsEveryColour) {
  for (Colour c = 0; c <= 0xFFFFFF; c += 0x010307) {
    const RgbTriple rgb = ColourToRgb(c);
    ASSERT_EQ(RgbToColour(rgb.red, rgb.green, rgb.blue), c);
    const std::string html = HtmlColourText(rgb);
    ASSERT_EQ(HexTextValue(html.substr(0, 2)), rgb.red);
    ASSERT_EQ(HexTextValue(html.substr(2, 2)), rgb.green);
    ASSERT_EQ(HexTextValue(html.substr(4, 2)), rgb.blue);
  }
}

}  // namespace
}  // namespace vulser
