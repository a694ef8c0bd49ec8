// How a room's display draws its lines: each line's chat HTML as the real
// client shows it (the colours, faces and styles of its tags, the tags
// themselves hidden), wrapped at the display's right edge.
#pragma once

#include "win32/win32_surface.h"

#include <string>

namespace vulser::standin {

// Draws the newest of the lines (each ended by "\n", in the ANSI code page):
// from the top while they fit, then with the last one at the bottom.
void DrawLines(win32::Win32Surface& display, const std::string& text);

}  // namespace vulser::standin
