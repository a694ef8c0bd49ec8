#include "hooks/chat_hooks.h"

#include "memory_store.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_toolkit.h"
#include "ui/layout.h"
#include "ui/stored_value.h"
#include "ui/vulse.h"

#include <gtest/gtest.h>

namespace vulser {
namespace {

// Remembers what the chat box held while the message box was open.
struct WatchingDialogs final : platform::Dialogs {
  std::function<std::string()> boxText;
  std::vector<std::string> seen;
  std::string InputBox(const std::string&, const std::string&) override { return ""; }
  void ShowMessage(const std::string& text) override { seen.push_back(text + " | box: " + boxText()); }
};

struct HooksFixture : ::testing::Test {
  sim::SimDesktop desktop;
  sim::SimToolkit toolkit{desktop};
  teststore::MemoryStore store;
  WatchingDialogs dialogs;
  std::unique_ptr<ui::Vulse> app;
  platform::Hwnd box = 0;

  void SetUp() override {
    desktop.StartClient();
    box = desktop.InputBoxOf(desktop.OpenRoom("lobby"));
    dialogs.boxText = [this] { return desktop.Text(box); };
    app = std::make_unique<ui::Vulse>(ui::Services{desktop, desktop, desktop, toolkit, toolkit, toolkit, dialogs, store});
    hooks::Connect(*app);
    app->Start();
  }
  void Type(const std::string& line) {
    for (unsigned char c : line) desktop.SendMessageA(box, platform::kWmChar, c, 0);
    desktop.SendMessageA(box, platform::kWmChar, platform::kEnterChar, 0);
  }
};

TEST_F(HooksFixture, HelpKeepsTheBoxUntilTheMessageIsClosed) {
  Type("/help");
  ASSERT_EQ(dialogs.seen.size(), 1U);
  EXPECT_EQ(dialogs.seen[0], hooks::kHelpText + " | box: /help");
  EXPECT_EQ(desktop.Text(box), "");
  EXPECT_EQ(desktop.Received().size(), 1U) << "only the load line";
}

// Our program's own auto-fade, for a client that could not read what we
// publish: it has no length limit of its own.
TEST_F(HooksFixture, AutoFadeTakesTextsPastTheSixteenBitCountWhole) {
  Type("/auto on");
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

TEST(StoredValue, ReadsDecimalsRoundedHalfToEven) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {{"0", 0},          {"255", 255},   {" 12 ", 12},    {"+7", 7},     {"-3", -3},
               {"2.5", 2},        {"3.5", 4},     {"1e2", 100},    {".5", 0},     {"300", 300},
               {"32767", 32767},  {"32768", {}},  {"-32769", {}},  {"", {}},      {"x", {}},
               {"0x10", {}},      {"inf", {}},    {"nan", {}},     {"1 2", {}},   {"1e", {}},
               {"-", {}},         {".", {}}};
  for (const auto& c : cases) EXPECT_EQ(ui::ParseStoredValue(c.text), c.value) << "[" << c.text << "]";
}

}  // namespace
}  // namespace vulser
