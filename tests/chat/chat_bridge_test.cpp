#include "chat/chat_bridge.h"

#include "chat/recording_windows.h"
#include "platform/sim/sim_desktop.h"

#include <gtest/gtest.h>

namespace vulser {
namespace {

using platform::Hwnd;
using Strings = std::vector<std::string>;

struct ChatFixture : ::testing::Test {
  sim::SimDesktop desktop;
  testing::RecordingWindows windows{desktop};
  chat::ChatBridge chat{windows, desktop};

  Hwnd OpenRoom(const std::string& name) {
    desktop.StartClient();
    const Hwnd room = desktop.OpenRoom(name);
    windows.names = {{desktop.InputBoxOf(room), "box"}, {desktop.DisplayOf(room), "display"}};
    return room;
  }
};

TEST_F(ChatFixture, FindsOnlyAFullChatRoomOnTop) {
  const struct {
    const char* what;
    Strings children;
    bool isRoom;
  } cases[] = {
      {"chat room", {"RICHCNTL", "RICHCNTL", "_AOL_Listbox", "_AOL_Icon"}, true},
      {"any case, other order", {"_aol_icon", "richcntl", "_AOL_LISTBOX", "RichCntl"}, true},
      {"no member list", {"RICHCNTL", "RICHCNTL", "_AOL_Icon"}, false},
      {"no button", {"RICHCNTL", "RICHCNTL", "_AOL_Listbox"}, false},
      {"no rich-text box", {"_AOL_Listbox", "_AOL_Icon"}, false},
      {"longer class name", {"RICHCNTLX", "RICHCNTLX", "_AOL_Listbox", "_AOL_Icon"}, false},
  };
  EXPECT_EQ(chat.FindChatRoom(), 0U) << "no client";
  desktop.StartClient();
  EXPECT_EQ(chat.FindChatRoom(), 0U) << "no document";
  for (const auto& c : cases) {
    const Hwnd doc = desktop.OpenDocument("doc", c.children);
    EXPECT_EQ(chat.FindChatRoom(), c.isRoom ? doc : 0) << c.what;
  }
}

TEST_F(ChatFixture, DisplayIsTheFirstRichBoxAndInputTheNext) {
  desktop.StartClient();
  const Hwnd room = desktop.OpenDocument("r", {"_AOL_Icon", "RICHCNTL", "_AOL_Listbox", "RICHCNTL", "RICHCNTL"});
  const Hwnd first = desktop.GetWindow(desktop.GetWindow(room, platform::kGwChild), platform::kGwHwndNext);
  const Hwnd second = desktop.GetWindow(desktop.GetWindow(first, platform::kGwHwndNext), platform::kGwHwndNext);
  EXPECT_EQ(chat.FindChatDisplay(room), first);
  EXPECT_EQ(chat.FindChatInputBox(room), second);
  EXPECT_EQ(chat.FindChatDisplay(0), 0U);
  EXPECT_EQ(chat.FindChatInputBox(0), 0U);
  const Hwnd single = desktop.OpenDocument("s", {"RICHCNTL", "_AOL_Listbox", "_AOL_Icon"});
  EXPECT_EQ(chat.FindChatInputBox(single), 0U);
}

TEST_F(ChatFixture, ClassPrefixMatchesLongerNamesAnyCase) {
  desktop.StartClient();
  const Hwnd doc = desktop.OpenDocument("d", {"_AOL_Icon", "RichCntlWide", "RICHCNTL"});
  const Hwnd wide = desktop.GetWindow(desktop.GetWindow(doc, platform::kGwChild), platform::kGwHwndNext);
  EXPECT_EQ(chat.FindChildWithClassPrefix(doc, "RICHCNTL"), wide);
  EXPECT_EQ(chat.FindChildWithClassPrefix(doc, "nothing"), 0U);
  EXPECT_EQ(chat.FindChildWithClassPrefix(0, "RICHCNTL"), 0U);
  EXPECT_EQ(chat.ReadClassName(wide), "RichCntlWide");
  EXPECT_EQ(chat.ReadClassName(0), "");
  EXPECT_EQ(chat.ReadClassName(std::string(300, 'x').size()), "") << "a handle that is no window";
}

TEST_F(ChatFixture, GetBoxTextKeepsTheReportedLength) {
  const Hwnd box = desktop.InputBoxOf(OpenRoom("lobby"));
  EXPECT_EQ(chat.GetBoxText(0), "");
  EXPECT_EQ(chat.GetBoxText(box), "");
  desktop.SetText(box, "caf\xE9");
  EXPECT_EQ(chat.GetBoxText(box), "caf\xC3\xA9");
  desktop.SetOverReport(box, 2);
  EXPECT_EQ(chat.GetBoxText(box), std::string("caf\xC3\xA9\0\0", 7));
  desktop.SetOverReport(box, -100);  // a nonsense answer reads as empty
  EXPECT_EQ(chat.GetBoxText(box), "");
}

TEST_F(ChatFixture, SendWithAnEmptyBoxSetsAndPressesEnterAtOnce) {
  OpenRoom("lobby");
  chat.SendChatLine("hi");
  EXPECT_EQ(windows.messages, (Strings{"GETTEXTLENGTH box", "GETTEXT box 1", "SETTEXT box 'hi'", "CHAR box 13"}));
  EXPECT_EQ(desktop.Now(), 0.0);
  EXPECT_EQ(desktop.Received(), Strings{"hi"});
}

TEST_F(ChatFixture, SendKeepsTheUsersUnsentText) {
  const Hwnd box = desktop.InputBoxOf(OpenRoom("lobby"));
  desktop.SetText(box, "hel");
  int ticks = 0;
  const int timer = desktop.AddTimer([&] { ++ticks; });
  desktop.SetTimer(timer, true, 0.05);
  chat.SendChatLine("line");
  EXPECT_EQ(windows.messages, (Strings{"GETTEXTLENGTH box", "GETTEXT box 4", "SETTEXT box ''", "SETTEXT box 'line'",
                                       "CHAR box 13", "SETTEXT box 'hel'"}));
  EXPECT_DOUBLE_EQ(desktop.Now(), 0.3);
  EXPECT_EQ(ticks, 5) << "0.05 s ticks run during the pause, up to the one due as it ends";
  EXPECT_EQ(desktop.Text(box), "hel");
}

TEST_F(ChatFixture, RoomClosedDuringThePauseIsHarmless) {
  const Hwnd box = desktop.InputBoxOf(OpenRoom("lobby"));
  desktop.SetText(box, "typed");
  desktop.At(0.1, [&] { desktop.CloseDocument("lobby"); });
  chat.SendChatLine("line");
  EXPECT_EQ(desktop.Received(), Strings{"line"});
  EXPECT_FALSE(desktop.IsWindow(box));
  EXPECT_EQ(windows.messages.back(), "SETTEXT box 'typed'");
}

TEST_F(ChatFixture, NoRoomMeansNothingHappens) {
  chat.SendChatLine("x");
  chat.ClearChatDisplay();
  EXPECT_EQ(windows.messages, (Strings{"GETTEXTLENGTH 0", "GETTEXT 0 1", "SETTEXT 0 'x'", "CHAR 0 13"}));
  EXPECT_TRUE(desktop.Received().empty());
}

TEST_F(ChatFixture, ClearEmptiesTheDisplayOnly) {
  const Hwnd room = OpenRoom("lobby");
  chat.SendChatLine("a");
  windows.messages.clear();
  chat.ClearChatDisplay();
  EXPECT_EQ(windows.messages, Strings{"SETTEXT display ''"});
  EXPECT_EQ(desktop.Text(desktop.DisplayOf(room)), "");
}

TEST_F(ChatFixture, PauseOfZeroRunsNoEvents) {
  int ran = 0;
  desktop.At(0, [&] { ++ran; });
  chat.PauseWithEvents(0);
  chat.PauseWithEvents(-1);
  EXPECT_EQ(ran, 0);
  chat.PauseWithEvents(0.001);
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace vulser
