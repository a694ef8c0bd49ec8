#include "hooks/chat_hooks.h"

#include "memory-desktop/desk.h"
#include "ui/layout.h"
#include "ui/vulse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vulser {
namespace {

struct HooksFixture : ::testing::Test {
  desk::Desk desk;
  ui::Vulse& app = desk.App();
  sim::SimToolkit& toolkit = desk.First().toolkit;
  sim::SimDesktop& desktop = desk.desktop;
  platform::Hwnd box = desk.Box();
  std::vector<std::string> seen;  // each message box, with what the chat box held while it was open

  HooksFixture() {
    toolkit.whileMessageShown = [this] { seen.push_back(toolkit.Messages().back() + " | box: " + desktop.windows.Text(box)); };
  }
  void TypeLine(const std::string& line) { desk.Type(line + "\r"); }
};

TEST_F(HooksFixture, HelpKeepsTheBoxUntilTheMessageIsClosed) {
  TypeLine("/help");
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0], hooks::kHelpText + " | box: /help");
  EXPECT_EQ(desktop.windows.Text(box), "");
  EXPECT_EQ(desktop.client.Received().size(), 1U) << "only the load line";
}

// Our program's own auto-fade, for a client that could not read what we
// publish: it has no length limit of its own.
TEST_F(HooksFixture, AutoFadeTakesTextsPastTheSixteenBitCountWhole) {
  TypeLine("/auto on");
  const std::string line(100'000, 'x');
  desktop.windows.SetText(box, line);
  hooks::AutoFadeHook(app);
  EXPECT_EQ(desktop.windows.Text(box).size(), 21 * line.size());
  EXPECT_EQ(app.SubClass1().Target(), box) << "attached again after the line";
}

TEST_F(HooksFixture, RefusedWritesAreSkippedOneByOne) {
  desk.store.refuse = [](const std::string&, const std::string& key) { return key == "color3"; };
  toolkit.LastForm()->ScrollBarNamed("HScroll4").SetValue(44);
  app.SaveFade("f");
  EXPECT_FALSE(desk.store.Find(ui::kFadeStoreApp, "f", "color3"));
  EXPECT_EQ(desk.store.Get(ui::kFadeStoreApp, "f", "color4"), "44");
  EXPECT_EQ(desk.store.Get(ui::kFadeStoreApp, "f", "color15"), "0");
}

}  // namespace
}  // namespace vulser
