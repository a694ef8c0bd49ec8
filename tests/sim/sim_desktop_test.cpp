// The in-memory desktop's own parts: its windows, its clock, and the chat
// client's boxes, as the program's logic finds them.
#include "memory-desktop/desk.h"
#include "sim/sim_clock.h"
#include "sim/sim_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vulser {
namespace {

using platform::Hwnd;

TEST(SimDesktop, MessagesToMissingWindowsAnswerZero) {
  desk::Desk desk({.toolbar = false});
  sim::SimProgram& ours = desk.desktop.FirstProgram();
  const Hwnd box = desk.Box();
  desk.desktop.client.CloseDocument("lobby");
  char buffer[8] = "x";
  for (const Hwnd w : {Hwnd{0}, box}) {
    EXPECT_EQ(ours.SendMessageA(w, platform::kWmSetText, 0, reinterpret_cast<std::intptr_t>("a")), 0);
    EXPECT_EQ(ours.SendMessageA(w, platform::kWmGetTextLength, 0, 0), 0);
    EXPECT_EQ(ours.SendMessageA(w, platform::kWmGetText, 8, reinterpret_cast<std::intptr_t>(buffer)), 0);
    EXPECT_EQ(ours.GetWindow(w, platform::kGwChild), 0U);
  }
  EXPECT_STREQ(buffer, "x");
}

TEST(SimWindows, HandlesUseTheFullWidth) {
  sim::SimWindows windows;
  EXPECT_GT(windows.Add(0, "AOL Frame25"), Hwnd{0xFFFFFFFF});
}

TEST(SimWindows, ChildSearchStartsAfterTheGivenChildOnly) {
  sim::SimWindows windows;
  const Hwnd frame = windows.Add(0, "AOL Frame25");
  const Hwnd doc = windows.Add(frame, "AOL Child");
  // Each new child goes on top: made last to first.
  const Hwnd a2 = windows.Add(doc, "A");
  windows.Add(doc, "B");
  const Hwnd a1 = windows.Add(doc, "A");
  EXPECT_EQ(windows.FindWindowExA(doc, 0, "a"), a1);
  EXPECT_EQ(windows.FindWindowExA(doc, a1, "a"), a2);
  EXPECT_EQ(windows.FindWindowExA(doc, a2, "a"), 0U);
  EXPECT_EQ(windows.FindWindowExA(doc, 12345, "a"), 0U) << "a child that is not there";
  EXPECT_EQ(windows.FindWindowExA(windows.FindWindowA("aol frame25"), 0, "b"), 0U) << "grandchildren are not searched";
}

TEST(SimClock, TimersFireOncePerDueTimeAndNeverReenter) {
  desk::Desk desk({.client = false, .toolbar = false});
  sim::SimDesktop& d = desk.desktop;
  std::vector<double> ticks;
  int depth = 0, deepest = 0;
  const int timer = d.clock.AddTimer([&] {
    ticks.push_back(d.Now());
    deepest = std::max(deepest, ++depth);
    // The first tick lets events run while time passes, as a send's pause
    // does: its timer falls due twice meanwhile, yet does not run inside it.
    if (ticks.size() == 1) d.Wait(25);
    --depth;
  });
  d.clock.SetTimer(timer, true, 10);
  d.Wait(60);
  // Overdue when the long tick returns, it fires once then, and on time after.
  EXPECT_EQ(ticks, (std::vector<double>{10, 35, 45, 55}));
  EXPECT_EQ(deepest, 1);
  d.clock.SetTimer(timer, false, 10);
  d.Wait(30);
  EXPECT_EQ(ticks.size(), 4U);
}

}  // namespace
}  // namespace vulser
