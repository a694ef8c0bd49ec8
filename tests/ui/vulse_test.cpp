#include "text/ascii.h"
#include "ui/vulse.h"

#include "memory-desktop/desk.h"
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <optional>

namespace vulser {
namespace {

// The toolbar before it starts, with no chat client yet.
struct VulseFixture : ::testing::Test {
  desk::Desk desk{{.client = false, .start = false}};
  sim::SimDesktop& desktop = desk.desktop;
  sim::SimToolkit& toolkit = desk.First().toolkit;
  teststore::MemoryStore& store = desk.store;
  ui::Vulse& app = desk.App();
  sim::SimForm& form = *toolkit.LastForm();

  // Records the swatch's colour after every change of its sliders.
  void WatchSwatch(int k) {
    for (const char* slider : ui::kSwatches[k - 1].sliders) {
      auto& bar = form.ScrollBarNamed(slider);
      bar.OnChange = [&, k, handler = bar.OnChange] {
        handler();
        colours.push_back(app.SwatchColour(k));
      };
    }
  }
  std::vector<Colour> colours;
};

// Alt+F4 or the task list's "End task" close the toolbar as its "x" does,
// once, however often they are asked while the user's text waits to return.
TEST_F(VulseFixture, ACloseRequestIsTheX) {
  desktop.client.Start();
  const platform::Hwnd box = desktop.client.RoomBoxOf(desktop.client.OpenRoom("lobby"));
  app.Start();
  desktop.windows.SetText(box, "typed");
  form.OnCloseRequest();
  form.OnCloseRequest();
  ASSERT_EQ(desktop.client.Received().size(), 2U);
  EXPECT_TRUE(desktop.client.Received().back().ends_with("tovrek auto-vulser by qex - unload"));
  EXPECT_EQ(app.SubClass2().Target(), 0U);
  EXPECT_TRUE(form.Ended());
}

TEST_F(VulseFixture, CommandHookFollowsTheRoomOnTheTenSecondTick) {
  app.Start();
  desktop.client.Start();
  const platform::Hwnd box = desktop.client.RoomBoxOf(desktop.client.OpenRoom("lobby"));
  desktop.Wait(9.999);
  EXPECT_EQ(app.SubClass2().Target(), 0U) << "no tick before 10 s";
  desktop.Wait(0.001);
  EXPECT_EQ(app.SubClass2().Target(), box) << "the tick at 10 s";
}

TEST_F(VulseFixture, ReleasePassesThroughMixedColoursToThePickedOne) {
  app.Start();
  form.LabelNamed("Label5").UserPress(platform::MouseButton::Right);
  form.LabelNamed("Label5").SetBackColour(RgbToColour(10, 20, 30));  // as a pick tick leaves it
  WatchSwatch(2);
  form.LabelNamed("Label5").UserRelease();
  EXPECT_EQ(colours, (std::vector<Colour>{RgbToColour(10, 0, 0), RgbToColour(10, 20, 0), RgbToColour(10, 20, 30)}));
}

TEST_F(VulseFixture, EveryPickTickReleasesTheScreenItTook) {
  app.Start();
  toolkit.SetPointerPos(7, 8);
  toolkit.SetPixel(7, 8, RgbToColour(1, 2, 3));
  form.LabelNamed("Label4").UserPress(platform::MouseButton::Right);
  desktop.Wait(0.0055);
  EXPECT_EQ(app.SwatchColour(1), RgbToColour(1, 2, 3));
  EXPECT_EQ(toolkit.OpenDCs(), 0);
  toolkit.SetPixel(7, 8, std::nullopt);  // unreadable: the swatch keeps its colour
  desktop.Wait(0.0055);
  EXPECT_EQ(app.SwatchColour(1), RgbToColour(1, 2, 3));
  EXPECT_EQ(toolkit.OpenDCs(), 0);
}

TEST_F(VulseFixture, SaveAndLoadAskForTheFadeNameFirst) {
  app.Start();
  form.ScrollBarNamed("HScroll1").SetValue(9);
  toolkit.Answer("mine");
  form.LabelNamed("Label10").UserClick();
  form.LabelNamed("Label11").UserClick();  // no answer queued: cancelled
  EXPECT_EQ(toolkit.Prompts(), (std::vector<std::string>(2, "tovrek vulser: input fade name")));
  EXPECT_EQ(store.Get("tovrekvulser", "mine", "color1"), "9");
}

TEST_F(VulseFixture, SwatchFiveStartColourYieldsToItsSliders) {
  // The slider rule takes all three sliders, not the colour shown before.
  form.ScrollBarNamed("HScroll13").SetValue(0);
  EXPECT_EQ(app.SwatchColour(5), ui::kSwatch5Start) << "no change, no rule";
  form.ScrollBarNamed("HScroll13").SetValue(1);
  EXPECT_EQ(app.SwatchColour(5), RgbToColour(1, 0, 0));
}

TEST_F(VulseFixture, ColourCommandsSetTheChecksLikeTheMenu) {
  for (int n : {2, 3, 4, 5, 3}) {
    app.SetColourCount(n);
    EXPECT_EQ(app.ColourCount(), n);
    int checked = 0;
    for (const auto& item : ui::kCountItems) checked += form.Menu().Checked(item.name);
    EXPECT_EQ(checked, 1);
  }
}

TEST_F(VulseFixture, EnterTakenDuringTheSendPauseSendsTheLineAgain) {
  desktop.client.Start();
  desktop.windows.SetText(desktop.client.RoomBoxOf(desktop.client.OpenRoom("r")), "typed");
  app.Start();
  auto& line = form.TextBoxNamed("Text1");
  line.UserType('x');
  desktop.clock.At(desktop.Now() + 0.1, [&] { line.UserType(ascii::kEnterChar); });
  line.UserType(ascii::kEnterChar);
  EXPECT_EQ(desktop.client.Received().size(), 3U) << "load line, then the line twice";
  EXPECT_EQ(line.Text(), "");
}

}  // namespace
}  // namespace vulser
