#include "text/utf8.h"

#include "text/box_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vulser {
namespace {

TEST(Utf16, RoundTripsAndMendsLoneSurrogates) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xE7\xA7\x81", u"\u79C1"},
      {"a\xF0\x9F\x98\x80" "b", u"a\xD83D\xDE00" u"b"},  // outside the Basic Multilingual Plane: a pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(utf8::FromUtf16(c.utf16), c.utf8) << c.utf8;
  }
  EXPECT_EQ(utf8::FromUtf16(u"a\xD83D"), "a\xEF\xBF\xBD");
  EXPECT_EQ(utf8::FromUtf16(u"\xDE00\xD83D" u"b"), "\xEF\xBF\xBD\xEF\xBF\xBD" "b");
}

// Text on its way into a box keeps one unit for each character.
TEST(OneUnitEach, APairBecomesOneQuestionMarkAndLoneHalvesStay) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"", u""},
      {u"caf\u00E9", u"caf\u00E9"},
      {u"a\xD83D\xDE00" u"b", u"a?b"},
      {u"\xD83D\xDE00\xD83D\xDE00", u"??"},
      {u"a\xD83D", u"a\xD83D"},                // a lone high half at the end
      {u"\xDE00\xD83D" u"b", u"\xDE00\xD83D" u"b"},  // halves in the wrong order
  };
  for (const auto& c : cases) {
    std::u16string text = c.in;
    text.resize(boxtext::OneUnitEach(text.data(), text.size()));
    EXPECT_EQ(text, c.out);
  }
}

}  // namespace
}  // namespace vulser
