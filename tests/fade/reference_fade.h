// The fades written the plain way, character by character, straight from
// their definition, for checking the fast ones in src/fade/fade.cpp. They
// share nothing with those but the colour texts of fade/colour.h, and hold
// for segments shorter than 2^24 characters.
#pragma once

#include "fade/colour.h"

#include <span>
#include <string>
#include <string_view>

namespace vulser::reference {

// Fade2 .. Fade5 for colours.size() 2 to 5.
std::string FadeN(std::span<const Colour> colours, std::string_view text, bool wave);

}  // namespace vulser::reference
