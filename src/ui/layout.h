// The toolbar's layout: every control, where it sits (twips) and how it
// looks at start.
#pragma once

#include "fade/colour.h"
#include "fade/fade_engine.h"
#include "platform/toolkit.h"

namespace vulser::ui {

// The program's name: the window's title and the message boxes'.
inline constexpr const char* kProgramName = "tovrek auto-vulser";
// What the preview fades and draws: the program's name.
inline constexpr const char* kPreviewText = kProgramName;
inline constexpr Colour kFormBlue = 192 << 16;             // red 0, green 0, blue 192
inline constexpr Colour kSwatch5Start = 64 | 64 << 8;      // red 64, green 64, blue 0
inline constexpr int kLineMaxLength = 92;

inline constexpr const char* kFadeStoreApp = "tovrekvulser";
inline constexpr const char* kFadeNamePrompt = "input fade name";
inline constexpr const char* kFadeNameTitle = "tovrek vulser";

// The swatches, one for each colour the longest fade takes, and the
// controls that belong to each.
inline constexpr int kSwatchCount = static_cast<int>(kMaxFadeColours);
struct SwatchControls {
  const char* label;
  const char* sliders[3];  // red, green, blue
  const char* timer;       // picking
};
inline constexpr SwatchControls kSwatches[kSwatchCount] = {
    {"Label4", {"HScroll1", "HScroll2", "HScroll3"}, "Timer1"},
    {"Label5", {"HScroll4", "HScroll5", "HScroll6"}, "Timer2"},
    {"Label6", {"HScroll7", "HScroll8", "HScroll9"}, "Timer3"},
    {"Label7", {"HScroll10", "HScroll11", "HScroll12"}, "Timer4"},
    {"Label8", {"HScroll13", "HScroll14", "HScroll15"}, "Timer5"},
};

// The colour-count menu items, tested from five down (the menu lists them
// from two up).
struct CountItem {
  const char* name;
  int count;
};
inline constexpr CountItem kCountItems[4] = {{"five", 5}, {"four", 4}, {"three", 3}, {"two", 2}};

platform::FormLayout VulseLayout();

}  // namespace vulser::ui
