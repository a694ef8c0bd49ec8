// What our program wants of a box that our code inside the chat client
// watches for it, and the secret that proves a request comes from that
// program. The DLL draws the secret when it watches a box for a program,
// hands it to that program alone (after checking which program it runs),
// and believes what it is told of the box only with it. Nothing of it is
// ever in a name or in memory that others can map, so no other program can
// learn it.
//
// Plain C++ with no Windows types, the same layout on both targets.
#pragma once

#include "fade/auto_fade.h"

#include <cstdint>

namespace vulser::enter {

enum Wants : std::uint32_t {
  kReportEvery = 1,     // every Enter, whatever the line
  kReportCommands = 2,  // the Enter of a line whose first character is "/"
  kFadeInPlace = 4,     // the auto-fade, by the DLL, before any report
};

struct BoxState {
  std::uint32_t wants = 0;
  autofade::Swatches swatches{};  // for kFadeInPlace

  friend bool operator==(const BoxState&, const BoxState&) = default;
};

// 128 bits drawn at random.
struct Secret {
  std::uint64_t a = 0, b = 0;

  friend bool operator==(const Secret&, const Secret&) = default;
};

// What the DLL hands our program alone when it watches a box for it: the
// secret that what our program tells it of the box must carry, and the key
// that the notices it posts our program about the box carry (a posted
// message holds no more than 64 bits, and anyone may post one).
struct Keys {
  Secret secret;
  std::uint64_t notice = 0;

  friend bool operator==(const Keys&, const Keys&) = default;
};

}  // namespace vulser::enter
