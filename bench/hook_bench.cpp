// Benchmarks of our programs on real windows, against the stand-in chat
// client (run under Wine here):
//   hook-bench --enter N    the median time from a typed Enter being posted
//                           to the box sending an ordinary line, with no
//                           hook, with the command hook and with both hooks,
//                           owned by a separate process (this program again,
//                           with --owner); with no hook, the same line
//                           already faded (what the client spends on a
//                           faded line, whoever fades it); the floor, a
//                           bare fader of the client's own that reads,
//                           fades and writes the line twice, which any
//                           fader inside the client spends; and one bare
//                           cross-process round trip for scale
//   hook-bench --toolbar    vulser.exe's start-up to a shown toolbar, its
//                           idle CPU and its working set
#include "fade/fade.h"
#include "win32/deadline.h"
#include "win32/win32_windows.h"
#include "real-desktop/check.h"
#include "real-desktop/hook_owner.h"
#include "real-desktop/real_app.h"
#include "real-desktop/standin_driver.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vulser::hookowner;
using vulser::standin::Driver;

// The median time from a typed Enter being posted to the box sending the
// line, over `count` lines, for each kind of owner.
int RunBench(int count) {
  Driver client;
  if (!OpenClient(client)) {
    std::printf("cannot start the stand-in client\n");
    return 1;
  }
  // For scale: one message to the client's thread and back.
  std::vector<long long> hops;
  LARGE_INTEGER frequency, t0, t1;
  QueryPerformanceFrequency(&frequency);
  for (int i = 0; i < count; ++i) {
    unsigned long pending = 0;
    QueryPerformanceCounter(&t0);
    client.Pending(pending);
    QueryPerformanceCounter(&t1);
    hops.push_back((t1.QuadPart - t0.QuadPart) * 1000000 / frequency.QuadPart);
  }
  std::nth_element(hops.begin(), hops.begin() + hops.size() / 2, hops.end());
  std::printf("one cross-process SendMessage round trip: median %.3f ms\n", hops[hops.size() / 2] / 1000.0);

  // Our toolbar starts with every swatch black: the hooks fade over those.
  const std::string plain = "hello there";
  const std::string faded = vulser::Fade5(0, 0, 0, 0, 0, plain, false, [] {});
  struct Run {
    const char* name;
    const char* owner;
    const std::string& line;
    bool bareFader;  // the client's own bare fader on the box (the floor)
  };
  const Run runs[] = {{"none", "none", plain, false},
                      {"faded", "none", faded, false},
                      {"floor", "none", plain, true},
                      {"command", "command", plain, false},
                      {"both", "both", plain, false}};
  double bare = 0, bareFaded = 0, floor = 0;
  for (const Run& run : runs) {
    Owner owner = StartOwner(run.owner);
    if (owner.process.hProcess == nullptr) {
      std::printf("owner %s did not start\n", run.owner);
      return 1;
    }
    if (run.bareFader && !client.Command(vulser::standin::kAddOn, "fader")) {
      std::printf("the client's bare fader did not go on\n");
      return 1;
    }
    const std::size_t before = client.Received().size();
    // The line first, then the Enter alone: only the Enter is timed.
    for (int i = 0; i < count + 20; ++i) client.Type(run.line) && client.Type("\r");
    const auto lines = client.Received();
    std::vector<long long> micros;
    // The first twenty warm up.
    for (std::size_t i = before + 20; i < lines.size(); ++i) {
      if (lines[i].enterMicros >= 0) micros.push_back(lines[i].enterMicros);
    }
    EndOwner(owner);
    if (run.bareFader) client.Command(vulser::standin::kAddOn, "off");
    client.Type("flush\r");  // the subclasses of the dead owner go
    if (micros.empty()) return 1;
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    const double median = micros[micros.size() / 2] / 1000.0;
    if (bare == 0) bare = median;
    if (std::strcmp(run.name, "faded") == 0) bareFaded = median;
    if (run.bareFader) floor = median;
    std::printf("%-8s median %.3f ms over %zu lines (%.2f times the Enter with no hook", run.name, median,
                micros.size(), median / bare);
    if (bareFaded > 0) std::printf(", %.2f times that of the line already faded", median / bareFaded);
    std::printf(")\n");
    // Auto-fade on: against what any fader inside the client spends.
    if (std::strcmp(run.name, "both") == 0) {
      std::printf("both hooks: %.2f times the floor (%s 1.1)\n", median / floor,
                  median <= 1.1 * floor ? "within" : "above");
    }
  }
  return 0;
}

// vulser.exe beside us, started `runs` times next to a client with a room:
// the median time until its toolbar shows, then, on the last run, the CPU it
// uses over ten idle seconds and its working set.
int RunToolbarBench(int runs) {
  Driver client;
  if (!OpenClient(client)) {
    std::printf("cannot start the stand-in client\n");
    return 1;
  }
  const std::wstring program = vulser::win32::BesideExecutable(L"vulser.exe");
  std::vector<double> startups;
  for (int run = 1; run <= runs; ++run) {
    vulser::real::RealApp app(program);
    startups.push_back(app.Start() * 1000);
    if (run < runs) continue;
    // Start-up is over once the toolbar has announced itself.
    if (!vulser::check::WaitUntil([&] { return client.Received().size() >= static_cast<std::size_t>(run); }, 60000)) {
      std::printf("the toolbar did not announce itself; idle figures include its start-up\n");
    }
    const HANDLE process = app.Process();
    const auto busy = [process] {
      FILETIME created, exited, kernel, user;
      GetProcessTimes(process, &created, &exited, &kernel, &user);
      const auto ticks = [](const FILETIME& f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
      return (ticks(kernel) + ticks(user)) / 10000.0;  // milliseconds
    };
    const double busy0 = busy();
    const vulser::win32::Deadline wall(0);
    Sleep(10000);
    const double busyMs = busy() - busy0;
    const double wallMs = wall.Elapsed();
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process, &memory, sizeof memory);
    std::printf("idle CPU over %.0f s: %.1f ms busy (%.2f%%)\n", wallMs / 1000, busyMs, busyMs / wallMs * 100);
    std::printf("working set: %.1f MiB (peak %.1f MiB)\n", memory.WorkingSetSize / 1048576.0,
                memory.PeakWorkingSetSize / 1048576.0);
  }
  std::nth_element(startups.begin(), startups.begin() + startups.size() / 2, startups.end());
  std::printf("start-up to a shown toolbar: median %.0f ms over %d runs\n", startups[startups.size() / 2], runs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--owner") == 0) return RunOwner(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "--enter") == 0) return RunBench(std::max(1, std::atoi(argv[2])));
  if (argc == 2 && std::strcmp(argv[1], "--toolbar") == 0) return RunToolbarBench(5);
  std::fprintf(stderr, "usage: hook-bench --enter LINES | --toolbar\n");
  return 2;
}
