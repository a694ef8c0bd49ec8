// The design's limits on how long the chat client waits on our program, in
// milliseconds, and the longest line the client fades: the tests' own
// numbers, in memory and on real windows alike, so that a changed constant
// in the engine fails them. After a wait that ran out, the client waits on
// that program no more.
#pragma once

#include <cstddef>

namespace vulser::limits {

inline constexpr double kTakeLimitMs = 2000;     // to take the reports of one Enter, in all
inline constexpr double kConfirmLimitMs = 2000;  // for our program to confirm a watch
inline constexpr double kReportLimitMs = 5000;   // for a taken report's handlers
inline constexpr double kPollMs = 100;           // between two looks at the program meanwhile
inline constexpr double kHungAfterMs = 5000;     // Windows takes a program that took nothing so long for hung
inline constexpr std::size_t kLongestFaded = 1024;

}  // namespace vulser::limits
