#include "platform/sim/sim_desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vulser {
namespace {

using platform::Hwnd;

TEST(SimDesktop, MessagesToMissingWindowsAnswerZero) {
  sim::SimDesktop d;
  d.StartClient();
  const Hwnd box = d.InputBoxOf(d.OpenRoom("r"));
  d.CloseDocument("r");
  char buffer[8] = "x";
  for (const Hwnd w : {Hwnd{0}, box}) {
    EXPECT_EQ(d.SendMessageA(w, platform::kWmSetText, 0, reinterpret_cast<std::intptr_t>("a")), 0);
    EXPECT_EQ(d.SendMessageA(w, platform::kWmGetTextLength, 0, 0), 0);
    EXPECT_EQ(d.SendMessageA(w, platform::kWmGetText, 8, reinterpret_cast<std::intptr_t>(buffer)), 0);
    EXPECT_EQ(d.GetWindow(w, platform::kGwChild), 0U);
  }
  EXPECT_STREQ(buffer, "x");
}

TEST(SimDesktop, HandlesUseTheFullWidth) {
  sim::SimDesktop d;
  d.StartClient();
  EXPECT_GT(d.FindWindowA("AOL FRAME25"), Hwnd{0xFFFFFFFF});
}

TEST(SimDesktop, ChildSearchStartsAfterTheGivenChildOnly) {
  sim::SimDesktop d;
  d.StartClient();
  const Hwnd doc = d.OpenDocument("d", {"A", "B", "A"});
  const Hwnd a1 = d.FindWindowExA(doc, 0, "a");
  const Hwnd a2 = d.FindWindowExA(doc, a1, "a");
  EXPECT_NE(a1, 0U);
  EXPECT_NE(a2, 0U);
  EXPECT_NE(a1, a2);
  EXPECT_EQ(d.FindWindowExA(doc, a2, "a"), 0U);
  EXPECT_EQ(d.FindWindowExA(doc, 12345, "a"), 0U) << "a child that is not there";
  EXPECT_EQ(d.FindWindowExA(d.FindWindowA("aol frame25"), 0, "aol child"), 0U) << "grandchildren are not searched";
}

TEST(SimDesktop, TimersFireOncePerDueTimeAndNeverReenter) {
  sim::SimDesktop d;
  std::vector<double> ticks;
  int depth = 0, deepest = 0;
  const int timer = d.AddTimer([&] {
    ticks.push_back(d.Now());
    deepest = std::max(deepest, ++depth);
    // The first tick lets events run while time passes, as a send's pause
    // does: its timer falls due twice meanwhile, yet does not run inside it.
    if (ticks.size() == 1) d.Wait(25);
    --depth;
  });
  d.SetTimer(timer, true, 10);
  d.Wait(60);
  // Overdue when the long tick returns, it fires once then, and on time after.
  EXPECT_EQ(ticks, (std::vector<double>{10, 35, 45, 55}));
  EXPECT_EQ(deepest, 1);
  d.SetTimer(timer, false, 10);
  d.Wait(30);
  EXPECT_EQ(ticks.size(), 4U);
}

}  // namespace
}  // namespace vulser
