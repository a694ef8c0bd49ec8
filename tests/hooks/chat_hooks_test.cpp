#include "hooks/chat_hooks.h"

#include "hooks/program.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_toolkit.h"
#include "test-store/memory_store.h"
#include "ui/layout.h"
#include "ui/vulse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vulser {
namespace {

struct HooksFixture : ::testing::Test {
  sim::SimDesktop desktop;
  sim::SimToolkit toolkit{desktop};
  teststore::MemoryStore store;
  std::vector<std::string> seen;  // each message box, with what the chat box held while it was open
  std::unique_ptr<hooks::Program> program;
  ui::Vulse* app = nullptr;
  platform::Hwnd box = 0;

  void SetUp() override {
    desktop.StartClient();
    box = desktop.InputBoxOf(desktop.OpenRoom("lobby"));
    toolkit.whileMessageShown = [this] { seen.push_back(toolkit.Messages().back() + " | box: " + desktop.Text(box)); };
    program = std::make_unique<hooks::Program>(ui::ServicesOf(desktop, desktop, desktop, toolkit, store));
    app = &program->App();
    app->Start();
  }
  // The user types the line into the box and presses Enter.
  void TypeLine(const std::string& line) {
    for (unsigned char c : line) desktop.SendMessageA(box, platform::kWmChar, c, 0);
    desktop.SendMessageA(box, platform::kWmChar, platform::kEnterChar, 0);
  }
};

TEST_F(HooksFixture, HelpKeepsTheBoxUntilTheMessageIsClosed) {
  TypeLine("/help");
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0], hooks::kHelpText + " | box: /help");
  EXPECT_EQ(desktop.Text(box), "");
  EXPECT_EQ(desktop.Received().size(), 1U) << "only the load line";
}

// Our program's own auto-fade, for a client that could not read what we
// publish: it has no length limit of its own.
TEST_F(HooksFixture, AutoFadeTakesTextsPastTheSixteenBitCountWhole) {
  TypeLine("/auto on");
  const std::string line(100'000, 'x');
  desktop.SetText(box, line);
  hooks::AutoFadeHook(*app);
  EXPECT_EQ(desktop.Text(box).size(), 21 * line.size());
  EXPECT_EQ(app->SubClass1().Target(), box) << "attached again after the line";
}

TEST_F(HooksFixture, RefusedWritesAreSkippedOneByOne) {
  store.refuse = [](const std::string&, const std::string& key) { return key == "color3"; };
  toolkit.LastForm()->ScrollBarNamed("HScroll4").SetValue(44);
  app->SaveFade("f");
  EXPECT_FALSE(store.Find(ui::kFadeStoreApp, "f", "color3"));
  EXPECT_EQ(store.Get(ui::kFadeStoreApp, "f", "color4"), "44");
  EXPECT_EQ(store.Get(ui::kFadeStoreApp, "f", "color15"), "0");
}

}  // namespace
}  // namespace vulser
