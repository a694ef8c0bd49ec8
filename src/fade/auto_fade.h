// The auto-fade's rule, for the toolbar's hook and for the hook DLL that
// applies it inside the chat client: which lines it leaves alone, and the
// fade it gives the others, over all five swatches without the wave.
#pragma once

#include "text/ascii.h"
#include "fade/fade_engine.h"

#include <array>
#include <string_view>

namespace vulser::autofade {

// Commands and lines that already carry chat HTML go out as typed: a first
// character "/", or "<font color=", "<body link=" or "<a href=" anywhere,
// in any mix of capitals.
inline bool LeavesAlone(std::string_view line) {
  if (!line.empty() && line[0] == '/') return true;
  for (const std::string_view needle : {"<font color=", "<body link=", "<a href="}) {
    for (std::size_t at = 0; at + needle.size() <= line.size(); ++at) {
      if (ascii::SameIgnoringCase({line.data() + at, needle.size()}, needle)) return true;
    }
  }
  return false;
}

inline constexpr bool kWave = false;
using Swatches = std::array<RgbTriple, kMaxFadeColours>;

// The faded line's bytes, and the line written into `out`.
inline std::size_t FadedBytes(std::string_view line) { return FadeBytes(kMaxFadeColours, line, kWave); }
inline void FadeLineInto(const Swatches& swatches, std::string_view line, char* out) {
  FadeInto(swatches, line, kWave, out);
}

}  // namespace vulser::autofade
