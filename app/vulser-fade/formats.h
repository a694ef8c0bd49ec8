// The markups vulser-fade writes a faded line in. Every one takes each
// character's colour from the classic fade (FadeColours), so they all agree
// with the chat HTML it writes.
#pragma once

#include "fade/colour.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vulser::formats {

enum class Format {
  kClassic,       // the chat HTML of the fade itself: <Font Color=#RRGGBB>c
  kHtml,          // <span style="color:#rrggbb">c</span>
  kBbcode,        // [color=#RRGGBB]c[/color]
  kMiniMessage,   // <#rrggbb>c
  kAmpersandHex,  // &#RRGGBBc
  kAnsi,          // 24-bit terminal colours
  kJson,          // [{"c":"x","rgb":"RRGGBB"}, ...]
};

// "classic", "html", "bbcode", "minimessage", "ampersand-hex", "ansi", "json".
std::optional<Format> FormatNamed(std::string_view name);

// Whether the format can show the wave (raised, level, lowered, level, ...)
// and whether --merge can shorten it.
bool ShowsWave(Format format);
bool Merges(Format format);

struct Options {
  bool wave = false;
  // Neighbours of one colour share a tag and blanks take none of their own.
  bool merge = false;
};

// One line of valid UTF-8 faded over 2 to 5 colours. The caller checks the
// text and that the format can do what the options ask.
std::string Write(Format format, std::span<const Colour> colours, std::string_view text, const Options& options);

}  // namespace vulser::formats
