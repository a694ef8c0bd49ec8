// Draws chat HTML into a picture box, each character in the colour its font
// tag gives, so the user sees a fade before sending it.
#pragma once

#include "fade/fade.h"
#include "fade/drawing_surface.h"

#include <string>
#include <string_view>

namespace vulser {

// The layout of the drawing: each line starts this many pixels from the
// left edge, and lies this many below the one before it.
inline constexpr int kPreviewLeftMargin = 2;
inline constexpr int kPreviewLineHeight = 16;

// Clears the surface and draws the text. Reads font colour, font face, b, i,
// u, s, sup and sub tags; a carriage return or "+chr13+" breaks the line.
void RenderPreview(DrawingSurface& surface, std::string_view text, const EventPump& events = {});

// Every occurrence of `search` replaced, the first one in the text each
// time, until none is left; events run once per replacement. An empty
// search text changes nothing, and where the replacement holds the search
// text each occurrence of the original is replaced once, left to right.
std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                       const EventPump& events = {});

}  // namespace vulser
