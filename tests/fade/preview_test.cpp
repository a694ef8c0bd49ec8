#include "fade/preview.h"

#include "sim/sim_toolkit.h"

#include <gtest/gtest.h>

namespace vulser {
namespace {

using Glyph = sim::SimSurface::Glyph;

// "text@x,y#RRGGBB" for each drawn character, plus the font where it matters.
std::vector<std::string> Drawn(std::string_view html) {
  sim::SimSurface surface;
  RenderPreview(surface, html);
  std::vector<std::string> out;
  for (const Glyph& g : surface.Glyphs()) {
    std::string line = g.text + "@" + std::to_string(g.x) + "," + std::to_string(g.y) + "#" +
                       HtmlColourText(ColourToRgb(g.colour));
    if (g.font != "Arial") line += " " + g.font;
    if (g.bold) line += " bold";
    if (g.italic) line += " italic";
    if (g.underline) line += " underline";
    if (g.strikethrough) line += " strike";
    out.push_back(line);
  }
  return out;
}

using Strings = std::vector<std::string>;

TEST(RenderPreview, DrawsEachCharacterInItsTagsState) {
  const struct {
    const char* what;
    const char* html;
    Strings drawn;
  } cases[] = {
      {"empty", "", {}},
      {"plain text: black, from 2 px", "ab", {"a@2,0#000000", "b@8,0#000000"}},
      {"fade units, either case of digits",
       "<Font Color=#FF8000>a<font color=#00ff80>b",
       {"a@2,0#FF8000", "b@8,0#00FF80"}},
      {"capital B", "<B>a</B>b", {"a@2,0#000000 bold", "b@9,0#000000"}},
      {"italic, underline, strike", "<i><u><s>a</s></u></i>", {"a@2,0#000000 italic underline strike"}},
      {"sup, sub and back", "a<sup>b</sup>c<sub>d</sub>e",
       {"a@2,0#000000", "b@8,-1#000000", "c@14,0#000000", "d@20,1#000000", "e@26,0#000000"}},
      {"shifts do not nest", "<sup><sub>a</sup>b", {"a@2,1#000000", "b@8,0#000000"}},
      {"carriage return", "ab\rc", {"a@2,0#000000", "b@8,0#000000", "c@2,16#000000"}},
      {"the token", "ab+chr13+c", {"a@2,0#000000", "b@8,0#000000", "c@2,16#000000"}},
      {"line break keeps colour and shift", "<font color=#0000FF><sub>a\rb",
       {"a@2,1#0000FF", "b@2,17#0000FF"}},
      {"unknown tags change nothing", "<br>a</font><zz top>b", {"a@2,0#000000", "b@8,0#000000"}},
      {"colour and face in one tag: colour only", "<font color=#777777 face=\"Courier\">a", {"a@2,0#777777"}},
      {"face tag", "<font face=\"Courier New\">a", {"a@2,0#000000 courier new"}},
      {"face without closing quote", "<font face=\"Mono>a", {"a@2,0#000000 mono"}},
      {"face without quote, colour without #", "<font face=x><font color=red>a", {"a@2,0#000000"}},
      {"short colour", "<font color=#F>a", {"a@2,0#0F0000"}},
      {"a bracket in the text hides up to the next >", "a<b c>d", {"a@2,0#000000", "d@8,0#000000"}},
      {"an unclosed tag stops the drawing", "ab<cd", {"a@2,0#000000", "b@8,0#000000"}},
      {"narrow and wide letters", "imw", {"i@2,0#000000", "m@5,0#000000", "w@14,0#000000"}},
      {"non-ASCII characters are one each", "\xC3\xA9\xE2\x82\xAC", {"\xC3\xA9@2,0#000000", "\xE2\x82\xAC@8,0#000000"}},
      // A non-ASCII character in a colour is one place worth 0: the pairs
      // stay pairs of characters.
      {"colour pairs are characters", "<font color=#\xC3\xA9" "F0000>a", {"a@2,0#0F0000"}},
      {"colour pairs are characters", "<font color=#12\xE2\x82\xAC" "456>a", {"a@2,0#120456"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Drawn(c.html), c.drawn) << c.what;
}

TEST(RenderPreview, ClearsAndResetsBeforeEachDrawing) {
  sim::SimSurface surface;
  RenderPreview(surface, "<b><font face=\"x\"><font color=#FF0000>a");
  RenderPreview(surface, "b");
  ASSERT_EQ(surface.Glyphs().size(), 1U);
  const Glyph& g = surface.Glyphs()[0];
  EXPECT_EQ(g.font, "Arial");
  EXPECT_EQ(g.points, 8);
  EXPECT_FALSE(g.bold);
  EXPECT_EQ(g.colour, 0U);
  EXPECT_EQ(surface.Clears(), 2);
}

TEST(ReplaceAll, ReplacesTheFirstOccurrenceUntilNoneIsLeft) {
  const struct {
    const char* text;
    const char* search;
    const char* replacement;
    const char* result;
    int events;
  } cases[] = {
      {"a\rb", "\r", "+chr13+", "a+chr13+b", 1},
      {"ab", "\r", "+chr13+", "ab", 0},
      {"\r\r", "\r", "+chr13+", "+chr13++chr13+", 2},
      {"abc", "", "x", "abc", 0},
      {"aXa", "a", "aa", "aaXaa", 2},  // a replacement holding the search text
      {"Aa", "a", "b", "Ab", 1},       // case-sensitive
      // A replacement that joins its neighbours into a new occurrence.
      {"aabb", "ab", "a", "aa", 2},
      {"xaabbby", "ab", "a", "xaay", 3},
      {"abab", "ab", "", "", 2},
  };
  for (const auto& c : cases) {
    int events = 0;
    EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement, [&] { ++events; }), c.result) << c.text;
    EXPECT_EQ(events, c.events) << c.text;
  }
}

}  // namespace
}  // namespace vulser
