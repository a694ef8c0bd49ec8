#include "fade/preview.h"

#include "text/ascii.h"
#include "text/utf8.h"

namespace vulser {

namespace {

constexpr std::string_view kLineBreak = "+chr13+";

// The first `n` characters (code points) of the text, or all of it.
std::string_view Chars(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  while (n-- > 0 && pos < text.size()) pos += utf8::CharBytes(text, pos);
  return text.substr(0, pos);
}

struct Pen {
  int x = 0, lineTop = 0, shift = 0;
};

void ApplyTag(DrawingSurface& surface, std::string_view tagText, Pen& pen) {
  const std::string tag = ascii::Lower(tagText);
  if (tag == "u" || tag == "/u") {
    surface.SetUnderline(tag == "u");
  } else if (tag == "s" || tag == "/s") {
    surface.SetStrikethrough(tag == "s");
  } else if (tag == "b" || tag == "/b") {
    surface.SetBold(tag == "b");
  } else if (tag == "i" || tag == "/i") {
    surface.SetItalic(tag == "i");
  } else if (tag == "sup") {
    pen.shift = -1;
  } else if (tag == "sub") {
    pen.shift = 1;
  } else if (tag == "/sup" || tag == "/sub") {
    pen.shift = 0;
  } else if (tag.starts_with("font color")) {
    // Six characters after the first "#": red, green, blue pairs. Without a
    // "#" the colour stays as it was.
    const std::size_t hash = tag.find('#');
    if (hash == std::string::npos) return;
    // Pairs of characters, not bytes: a non-ASCII character is one place.
    const std::string_view digits = Chars(std::string_view(tag).substr(hash + 1), 6);
    const auto pair = [&](std::size_t i) {
      const std::string_view from = digits.substr(Chars(digits, i).size());
      return static_cast<int>(HexTextValue(Chars(from, 2)));
    };
    surface.SetTextColour(RgbToColour(pair(0), pair(2), pair(4)));
  } else if (tag.starts_with("font face")) {
    // From the first double quote to the next one or the end of the tag.
    const std::size_t open = tag.find('"');
    if (open == std::string::npos) return;
    const std::size_t close = tag.find('"', open + 1);
    surface.SetFontName(tag.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
  }
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                       const EventPump& events) {
  if (search.empty()) return std::string(text);
  // Each pass replaces the first occurrence in the whole copy, so that a
  // replacement that joins its neighbours into a new occurrence is replaced
  // again. A first occurrence never lies wholly before the last one, so the
  // search goes on from just before it.
  if (search.size() > 1 && replacement.find(search) == std::string_view::npos) {
    std::string copy(text);
    for (std::size_t from = 0, at; (at = copy.find(search, from)) != std::string::npos;) {
      if (events) events();
      copy.replace(at, search.size(), replacement);
      from = at > search.size() - 1 ? at - (search.size() - 1) : 0;
    }
    return copy;
  }
  // One pass from left to right gives the same for a one-character search
  // text; where the replacement holds the search text, passes from the start
  // would never end, and this one does.
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(search, from)) != std::string_view::npos; from = at + search.size()) {
    if (events) events();
    out.append(text.substr(from, at - from));
    out.append(replacement);
  }
  out.append(text.substr(from));
  return out;
}

void RenderPreview(DrawingSurface& surface, std::string_view input, const EventPump& events) {
  const std::string text = ReplaceAll(input, "\r", kLineBreak, events);
  surface.SetFontName("Arial");
  surface.SetFontSize(8);
  surface.SetBold(false);
  surface.SetItalic(false);
  surface.SetUnderline(false);
  surface.SetStrikethrough(false);
  surface.SetTextColour(0);
  surface.Clear();

  Pen pen;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == '<') {
      const std::size_t close = text.find('>', pos + 1);
      if (close == std::string::npos) return;  // an unclosed tag ends the drawing
      ApplyTag(surface, std::string_view(text).substr(pos + 1, close - pos - 1), pen);
      pos = close + 1;
    } else if (std::string_view(text).substr(pos, kLineBreak.size()) == kLineBreak) {
      pen.lineTop += kPreviewLineHeight;
      pen.x = 0;
      pos += kLineBreak.size();
    } else {
      const std::string_view ch = std::string_view(text).substr(pos, utf8::CharBytes(text, pos));
      surface.DrawTextAt(kPreviewLeftMargin + pen.x, pen.lineTop + pen.shift, ch);
      pen.x += surface.TextWidth(ch);
      pos += ch.size();
    }
  }
}

}  // namespace vulser
