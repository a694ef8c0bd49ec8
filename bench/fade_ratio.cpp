// The fade against the floor of its work, where Google Benchmark is not at
// hand (the Windows builds, run under Wine): the best of several runs of
// Fade5 and of copying a buffer as long as its output, and their ratio.
//   fade-ratio [LENGTH...]     (32767 and 1048576 when none is given)
#include "fade/fade.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds per call, the best of `rounds` rounds of enough calls to take a while.
template <typename Work>
double Best(Work work, int rounds = 7) {
  int calls = 1;
  for (;;) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) work();
    if (std::chrono::duration<double>(Clock::now() - start).count() > 0.05) break;
    calls *= 2;
  }
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / calls);
  }
  return best;
}

volatile char g_sink;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> lengths;
  for (int i = 1; i < argc; ++i) lengths.push_back(std::strtoul(argv[i], nullptr, 10));
  if (lengths.empty()) lengths = {32767, 1048576};
  const std::string line = "the quick brown fox jumps over the lazy dog; THE LAZY DOG SLEEPS. 0123456789 ";
  for (const std::size_t length : lengths) {
    std::string text;
    while (text.size() < length) text += line[text.size() % line.size()];
    const double fade = Best([&] {
      const std::string html = vulser::Fade5(0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x336699, text, false);
      g_sink = html[html.size() / 2];
    });
    const std::string source(21 * length, 'x');
    const double copy = Best([&] {
      const std::string html = source;
      g_sink = html[html.size() / 2];
    });
    const double bytes = 21.0 * static_cast<double>(length);
    std::printf("%8zu characters: Fade5 %.2f GB/s, copy %.2f GB/s, ratio %.2f\n", length, bytes / fade / 1e9,
                bytes / copy / 1e9, copy / fade);
  }
  return 0;
}
