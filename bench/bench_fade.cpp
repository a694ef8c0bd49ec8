// Fade throughput against the floor of the work: copying a buffer as long as
// the fade's output. Run: build/bench/vulser-bench
#include "fade/fade.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string SampleText(std::size_t length) {
  static const std::string line = "the quick brown fox jumps over the lazy dog; THE LAZY DOG SLEEPS. 0123456789 ";
  std::string text;
  text.reserve(length);
  while (text.size() < length) text += line[text.size() % line.size()];
  return text;
}

const vulser::EventPump kNoEvents = [] {};

template <int N>
void BM_Fade(benchmark::State& state) {
  const std::string text = SampleText(static_cast<std::size_t>(state.range(0)));
  const vulser::Colour colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x336699};
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string html = vulser::FadeN(std::span(colours, N), text, false, kNoEvents);
    bytes = html.size();
    benchmark::DoNotOptimize(html.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_OutputCopy(benchmark::State& state) {
  const std::string source(21 * static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    std::string copy = source;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

#define VULSER_LENGTHS ->Arg(92)->Arg(32767)->Arg(1048576)
BENCHMARK(BM_Fade<2>)->Name("BM_Fade2") VULSER_LENGTHS;
BENCHMARK(BM_Fade<3>)->Name("BM_Fade3") VULSER_LENGTHS;
BENCHMARK(BM_Fade<4>)->Name("BM_Fade4") VULSER_LENGTHS;
BENCHMARK(BM_Fade<5>)->Name("BM_Fade5") VULSER_LENGTHS;
BENCHMARK(BM_OutputCopy) VULSER_LENGTHS;

}  // namespace

BENCHMARK_MAIN();
