#include "platform/sim/sim_desktop.h"

#include <gtest/gtest.h>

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
  int ticks = 0, nested = 0;
  const int timer = d.AddTimer([&] {
    ++ticks;
    d.DoEvents();  // a handler that lets events run does not run itself again
    ++nested;
  });
  d.SetTimer(timer, true, 10);
  d.Wait(35);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(nested, 3);
  d.SetTimer(timer, false, 10);
  d.Wait(30);
  EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace vulser
