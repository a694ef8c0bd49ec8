#include "vulser-fade/formats.h"

#include "fade/fade.h"
#include "text/utf8.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <string>
#include <vector>

namespace vulser::formats {
namespace {

const std::vector<Colour> kBlackWhite = {0x000000, 0xFFFFFF};
const std::vector<Colour> kRed = {0x0000FF, 0x0000FF};
const std::vector<Colour> kNearBlack = {0x000000, 0x020000};  // 000000, 000001, 000002, 000002 over four

struct Case {
  std::string text;
  std::vector<Colour> colours;
  Options options;
  std::string expected;
};

void CheckTable(Format format, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(Write(format, c.colours, c.text, c.options), c.expected)
        << "[" << c.text << "] wave " << c.options.wave << " merge " << c.options.merge;
  }
}

constexpr Options kPlain{}, kWave{true, false}, kMerge{false, true}, kWaveMerge{true, true};

TEST(Formats, Classic) {
  CheckTable(Format::kClassic,
             {{"ab", kBlackWhite, kPlain, "<Font Color=#808080>a<Font Color=#FFFFFF>b"},
              {"n\xc3\xa9", kBlackWhite, kPlain, "<Font Color=#808080>n<Font Color=#FFFFFF>\xc3\xa9"},
              {"<>", kRed, kPlain, "<Font Color=#FF0000><<Font Color=#FF0000>>"},
              {" a bc", kRed, kMerge, " <Font Color=#FF0000>a bc"},
              {"ab", kBlackWhite, kWave, "<Font Color=#808080><sup>a<Font Color=#FFFFFF></sup>b"},
              {"ab c", kRed, kWaveMerge, "<Font Color=#FF0000><sup>a</sup>b<sub> </sub>c"}});
}

TEST(Formats, Html) {
  CheckTable(Format::kHtml,
             {{"ab", kBlackWhite, kPlain,
               R"(<span style="color:#808080">a</span><span style="color:#ffffff">b</span>)"},
              {"n\xc3\xa9", kBlackWhite, kPlain,
               "<span style=\"color:#808080\">n</span><span style=\"color:#ffffff\">\xc3\xa9</span>"},
              {"a b", kBlackWhite, kPlain,
               R"(<span style="color:#555555">a</span><span style="color:#aaaaaa"> </span>)"
               R"(<span style="color:#ffffff">b</span>)"},
              {"<&\">", kBlackWhite, kPlain,
               R"(<span style="color:#404040">&lt;</span><span style="color:#808080">&amp;</span>)"
               R"(<span style="color:#bfbfbf">&quot;</span><span style="color:#ffffff">&gt;</span>)"},
              {" a <b", kRed, kMerge, R"( <span style="color:#ff0000">a &lt;b</span>)"},
              {"abcd", kNearBlack, kMerge,
               R"(<span style="color:#000000">a</span><span style="color:#000001">b</span>)"
               R"(<span style="color:#000002">cd</span>)"},
              {"abc", kBlackWhite, kWave,
               R"(<span style="color:#555555"><sup>a</sup></span><span style="color:#aaaaaa">b</span>)"
               R"(<span style="color:#ffffff"><sub>c</sub></span>)"},
              {"ab c", kRed, kWaveMerge, R"(<span style="color:#ff0000"><sup>a</sup>b c</span>)"}});
}

TEST(Formats, Bbcode) {
  CheckTable(Format::kBbcode,
             {{"ab", kBlackWhite, kPlain, "[color=#808080]a[/color][color=#FFFFFF]b[/color]"},
              {"n\xc3\xa9", kBlackWhite, kPlain, "[color=#808080]n[/color][color=#FFFFFF]\xc3\xa9[/color]"},
              {"a b", kBlackWhite, kPlain, "[color=#555555]a[/color][color=#AAAAAA] [/color][color=#FFFFFF]b[/color]"},
              {" a b", kRed, kMerge, " [color=#FF0000]a b[/color]"},
              // A "[" never shares its tag: the text cannot form a tag of its own.
              {"[b]", kRed, kMerge, "[color=#FF0000][[/color][color=#FF0000]b][/color]"}});
}

TEST(Formats, MiniMessage) {
  CheckTable(Format::kMiniMessage, {{"ab", kBlackWhite, kPlain, "<#808080>a<#ffffff>b"},
                                    {"n\xc3\xa9", kBlackWhite, kPlain, "<#808080>n<#ffffff>\xc3\xa9"},
                                    {"a b", kBlackWhite, kPlain, "<#555555>a<#aaaaaa> <#ffffff>b"},
                                    {"<\\", kBlackWhite, kPlain, "<#808080>\\<<#ffffff>\\\\"},
                                    {" a <b>", kRed, kMerge, " <#ff0000>a \\<b>"}});
}

TEST(Formats, AmpersandHex) {
  CheckTable(Format::kAmpersandHex,
             {{"ab", kBlackWhite, kPlain, "&#808080a&#FFFFFFb"},
              {"n\xc3\xa9", kBlackWhite, kPlain, "&#808080n&#FFFFFF\xc3\xa9"},
              {"a b", kBlackWhite, kPlain, "&#555555a&#AAAAAA &#FFFFFFb"},
              {" a b", kRed, kMerge, " &#FF0000a b"},
              {"abcd", kNearBlack, kMerge, "&#000000a&#000001b&#000002cd"},
              // An "&" never shares its tag: "&b" would read as a colour code.
              {"a&b & c", kRed, kMerge, "&#FF0000a&&#FF0000b & c"}});
}

TEST(Formats, Ansi) {
  CheckTable(Format::kAnsi,
             {{"ab", kBlackWhite, kPlain, "\x1b[38;2;128;128;128ma\x1b[38;2;255;255;255mb\x1b[0m"},
              {"n\xc3\xa9", kBlackWhite, kPlain, "\x1b[38;2;128;128;128mn\x1b[38;2;255;255;255m\xc3\xa9\x1b[0m"},
              {"", kBlackWhite, kPlain, ""},
              {" a b", kRed, kMerge, " \x1b[38;2;255;0;0ma b\x1b[0m"},
              {"  ", kRed, kMerge, "  "}});
}

TEST(Formats, Json) {
  CheckTable(Format::kJson,
             {{"ab", kBlackWhite, kPlain, R"([{"c":"a","rgb":"808080"},{"c":"b","rgb":"FFFFFF"}])"},
              {"\xc3\xa9 ", kBlackWhite, kPlain,
               "[{\"c\":\"\xc3\xa9\",\"rgb\":\"808080\"},{\"c\":\" \",\"rgb\":\"FFFFFF\"}]"},
              {"\"\\", kBlackWhite, kPlain, R"([{"c":"\"","rgb":"808080"},{"c":"\\","rgb":"FFFFFF"}])"},
              {"", kBlackWhite, kPlain, "[]"},
              {"ab", kBlackWhite, kWave,
               R"([{"c":"a","rgb":"808080","wave":1},{"c":"b","rgb":"FFFFFF","wave":0}])"}});
}

constexpr const char* kNames[] = {"classic", "html", "bbcode", "minimessage", "ampersand-hex", "ansi", "json"};

TEST(Formats, Names) {
  for (const char* name : kNames) EXPECT_TRUE(FormatNamed(name)) << name;
  EXPECT_EQ(FormatNamed("HTML"), std::nullopt);
  EXPECT_EQ(FormatNamed(""), std::nullopt);
}

// Reads a line back as (character, colour) pairs the way its consumer
// would; a character outside any tag has the colour "".
struct Coloured {
  std::string ch, colour;
  friend bool operator==(const Coloured&, const Coloured&) = default;
};

std::vector<Coloured> ReadBack(Format format, const std::string& line) {
  if (format == Format::kJson) {
    std::vector<Coloured> out;
    for (const auto& unit : nlohmann::json::parse(line)) out.push_back({unit["c"], unit["rgb"]});
    return out;
  }
  const char* tags = "";
  switch (format) {
    case Format::kClassic: tags = "<Font Color=#([0-9A-F]{6})>"; break;
    case Format::kHtml: tags = "<span style=\"color:#([0-9a-f]{6})\">|</span>"; break;
    case Format::kBbcode: tags = R"(\[color=#([0-9A-F]{6})\]|\[/color\])"; break;
    case Format::kMiniMessage: tags = "<#([0-9a-f]{6})>"; break;
    case Format::kAmpersandHex: tags = "&#([0-9A-F]{6})"; break;
    case Format::kAnsi: tags = "\x1b\\[38;2;(\\d+);(\\d+);(\\d+)m|\x1b\\[0m"; break;
    case Format::kJson: break;
  }
  std::vector<Coloured> out;
  std::string colour;
  const auto text = [&](std::string s) {
    if (format == Format::kHtml) {
      for (const auto& [entity, ch] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
        s = std::regex_replace(s, std::regex(entity), ch);
      }
    }
    if (format == Format::kMiniMessage) s = std::regex_replace(s, std::regex(R"(\\(.))"), "$1");
    for (std::size_t pos = 0; pos < s.size();) {
      const std::size_t n = utf8::CharBytes(s, pos);
      out.push_back({s.substr(pos, n), colour});
      pos += n;
    }
  };
  const std::regex tag(tags);
  std::size_t done = 0;
  for (auto it = std::sregex_iterator(line.begin(), line.end(), tag); it != std::sregex_iterator(); ++it) {
    text(line.substr(done, it->position() - done));
    done = it->position() + it->length();
    colour = !(*it)[1].matched ? ""
             : format == Format::kAnsi
                 ? HtmlColourText({static_cast<std::int16_t>(std::stoi((*it)[1])),
                                   static_cast<std::int16_t>(std::stoi((*it)[2])),
                                   static_cast<std::int16_t>(std::stoi((*it)[3]))})
                 : (*it)[1].str();
    for (auto& c : colour) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  text(line.substr(done));
  return out;
}

TEST(Formats, EveryFormatCarriesTheFadesColoursAndMergeOnlyShortensIt) {
  const std::vector<std::vector<Colour>> colourSets = {
      kBlackWhite, kRed, {0x000000, 0x020000}, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x336699}};
  const std::vector<std::string> texts = {
      "ab", "Caf\xc3\xa9 au lait, d\xc3\xa9j\xc3\xa0 vu", "  x  y  ", "<a href=\"x\">&amp; [b]\\ &b &&c;",
      "aaaa bbbb\tcccc dddd eeee ffff gggg hhhh", "\xe2\x9c\xa8\xf0\x9f\x8c\x88 \xe2\x9c\xa8"};
  for (const char* name : kNames) {
    const Format format = *FormatNamed(name);
    for (const auto& colours : colourSets) {
      for (const auto& text : texts) {
        SCOPED_TRACE(std::string(name) + " [" + text + "] " + std::to_string(colours.size()) + " colours");
        std::vector<Coloured> fade;
        std::size_t pos = 0;
        const auto rgb = FadeColours(colours, utf8::Length(text));
        for (const auto& c : rgb) {
          const std::size_t n = utf8::CharBytes(text, pos);
          fade.push_back({text.substr(pos, n), HtmlColourText(c)});
          pos += n;
        }
        const std::string plain = Write(format, colours, text, kPlain);
        EXPECT_EQ(ReadBack(format, plain), fade);
        if (!Merges(format)) continue;

        const std::string merged = Write(format, colours, text, kMerge);
        auto read = ReadBack(format, merged);
        ASSERT_EQ(read.size(), fade.size()) << merged;
        bool shorter = false;  // a blank, or two neighbours of one colour
        for (std::size_t i = 0; i < fade.size(); ++i) {
          const bool blank = fade[i].ch == " " || fade[i].ch == "\t";
          if (blank) read[i].colour = fade[i].colour;  // a blank shows no colour
          shorter = shorter || blank || (i > 0 && rgb[i] == rgb[i - 1]);
        }
        EXPECT_EQ(read, fade) << merged;
        if (shorter) {
          EXPECT_LT(merged.size(), plain.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace vulser::formats
