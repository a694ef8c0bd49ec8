#include "formats.h"

#include "fade/fade.h"
#include "text/utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace vulser::formats {

namespace {

struct Named {
  std::string_view name;
  Format format;
};
constexpr std::array<Named, 7> kNames = {{
    {"classic", Format::kClassic},
    {"html", Format::kHtml},
    {"bbcode", Format::kBbcode},
    {"minimessage", Format::kMiniMessage},
    {"ampersand-hex", Format::kAmpersandHex},
    {"ansi", Format::kAnsi},
    {"json", Format::kJson},
}};

// The wave as the classic fade draws it: the tag before every character,
// taken in turn, and the height it leaves the character at.
constexpr std::string_view kWaveTags[4] = {"<sup>", "</sup>", "<sub>", "</sub>"};
constexpr int kWaveHeights[4] = {1, 0, -1, 0};

bool IsBlank(std::string_view ch) { return ch == " " || ch == "\t"; }

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A character after which, in one run, the text could be read as markup of
// the format's own: "&b" is a colour code to a game server, "[b]" a tag to
// a forum. The next character opens a tag of its own instead.
bool StartsMarkup(Format format, std::string_view ch) {
  return (format == Format::kAmpersandHex && ch == "&") || (format == Format::kBbcode && ch == "[");
}

void Open(Format format, const RgbTriple& rgb, std::string& out) {
  const std::string hex = HtmlColourText(rgb);
  switch (format) {
    case Format::kClassic: out += "<Font Color=#" + hex + ">"; break;
    case Format::kHtml: out += "<span style=\"color:#" + Lower(hex) + "\">"; break;
    case Format::kBbcode: out += "[color=#" + hex + "]"; break;
    case Format::kMiniMessage: out += "<#" + Lower(hex) + ">"; break;
    case Format::kAmpersandHex: out += "&#" + hex; break;
    case Format::kAnsi:
      out += "\x1b[38;2;" + std::to_string(rgb.red) + ';' + std::to_string(rgb.green) + ';' +
             std::to_string(rgb.blue) + 'm';
      break;
    case Format::kJson: break;
  }
}

// Ends a run; `last` when no run follows.
void Close(Format format, bool last, std::string& out) {
  if (format == Format::kHtml) out += "</span>";
  if (format == Format::kBbcode) out += "[/color]";
  if (format == Format::kAnsi && last) out += "\x1b[0m";
}

void AppendEscaped(Format format, std::string_view ch, std::string& out) {
  if (format == Format::kHtml) {
    if (ch == "<") ch = "&lt;";
    else if (ch == ">") ch = "&gt;";
    else if (ch == "&") ch = "&amp;";
    else if (ch == "\"") ch = "&quot;";
  } else if (format == Format::kMiniMessage && (ch == "<" || ch == "\\")) {
    out += '\\';
  }
  out += ch;
}

std::string Json(std::span<const RgbTriple> colours, std::string_view text, bool wave) {
  auto line = nlohmann::ordered_json::array();
  std::size_t pos = 0;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::size_t n = utf8::CharBytes(text, pos);
    nlohmann::ordered_json unit = {{"c", text.substr(pos, n)}, {"rgb", HtmlColourText(colours[i])}};
    if (wave) unit["wave"] = kWaveHeights[i % 4];
    line.push_back(std::move(unit));
    pos += n;
  }
  return line.dump();
}

}  // namespace

std::optional<Format> FormatNamed(std::string_view name) {
  for (const auto& n : kNames) {
    if (n.name == name) return n.format;
  }
  return std::nullopt;
}

bool ShowsWave(Format format) {
  return format == Format::kClassic || format == Format::kHtml || format == Format::kJson;
}

bool Merges(Format format) { return format != Format::kJson; }

std::string Write(Format format, std::span<const Colour> colours, std::string_view text, const Options& options) {
  // The fade's own fast writer, byte for byte.
  if (format == Format::kClassic && !options.merge) return FadeN(colours, text, options.wave);

  const std::vector<RgbTriple> rgb = FadeColours(colours, utf8::Length(text));
  if (format == Format::kJson) return Json(rgb, text, options.wave);

  std::string out;
  bool open = false;
  bool fresh = false;  // the next character opens a tag of its own
  RgbTriple current;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const std::string_view ch = text.substr(pos, utf8::CharBytes(text, pos));
    pos += ch.size();
    const bool blank = IsBlank(ch);
    if (!options.merge || (!blank && (!open || fresh || rgb[i] != current))) {
      if (open) Close(format, false, out);
      Open(format, rgb[i], out);
      open = true;
      current = rgb[i];
    }
    fresh = StartsMarkup(format, ch);
    if (options.wave && format == Format::kClassic) out += kWaveTags[i % 4];
    const int height = options.wave && format == Format::kHtml && !(options.merge && blank) ? kWaveHeights[i % 4] : 0;
    if (height != 0) out += height > 0 ? "<sup>" : "<sub>";
    AppendEscaped(format, ch, out);
    if (height != 0) out += height > 0 ? "</sup>" : "</sub>";
  }
  if (open) Close(format, true, out);
  return out;
}

}  // namespace vulser::formats
