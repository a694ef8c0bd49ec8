#include "chat/chat_bridge.h"

#include "chat/recording_windows.h"
#include "text/utf8.h"
#include "memory-desktop/desk.h"

#include <gtest/gtest.h>

#include <map>

namespace vulser {
namespace {

using platform::Hwnd;
using Strings = std::vector<std::string>;

// The chat bridge in our program, with no toolbar and no chat client yet.
struct ChatFixture : ::testing::Test {
  desk::Desk desk{{.client = false, .toolbar = false}};
  sim::SimDesktop& desktop = desk.desktop;
  testing::RecordingWindows windows{desktop.FirstProgram()};
  chat::ChatBridge chat{windows, desktop};

  Hwnd OpenRoom(const std::string& name) {
    desktop.client.Start();
    const Hwnd room = desktop.client.OpenRoom(name);
    windows.names = {{desktop.client.RoomBoxOf(room), "box"}, {desktop.client.DisplayOf(room), "display"}};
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
  desktop.client.Start();
  EXPECT_EQ(chat.FindChatRoom(), 0U) << "no document";
  for (const auto& c : cases) {
    const Hwnd doc = desktop.client.OpenDocument("doc", c.children);
    EXPECT_EQ(chat.FindChatRoom(), c.isRoom ? doc : 0) << c.what;
  }
}

TEST_F(ChatFixture, DisplayIsTheFirstRichBoxAndInputTheNext) {
  desktop.client.Start();
  const Hwnd room = desktop.client.OpenDocument("r", {"_AOL_Icon", "RICHCNTL", "_AOL_Listbox", "RICHCNTL", "RICHCNTL"});
  const Hwnd first = desktop.windows.GetWindow(desktop.windows.GetWindow(room, platform::kGwChild), platform::kGwHwndNext);
  const Hwnd second = desktop.windows.GetWindow(desktop.windows.GetWindow(first, platform::kGwHwndNext), platform::kGwHwndNext);
  EXPECT_EQ(chat.FindChatDisplay(room), first);
  EXPECT_EQ(chat.FindRoomBox(room), second);
  EXPECT_EQ(chat.FindChatDisplay(0), 0U);
  EXPECT_EQ(chat.FindRoomBox(0), 0U);
  const Hwnd single = desktop.client.OpenDocument("s", {"RICHCNTL", "_AOL_Listbox", "_AOL_Icon"});
  EXPECT_EQ(chat.FindRoomBox(single), 0U);
}

TEST_F(ChatFixture, ClassPrefixMatchesLongerNamesAnyCase) {
  desktop.client.Start();
  const Hwnd doc = desktop.client.OpenDocument("d", {"_AOL_Icon", "RichCntlWide", "RICHCNTL"});
  const Hwnd wide = desktop.windows.GetWindow(desktop.windows.GetWindow(doc, platform::kGwChild), platform::kGwHwndNext);
  EXPECT_EQ(chat.FindChildWithClassPrefix(doc, "RICHCNTL"), wide);
  EXPECT_EQ(chat.FindChildWithClassPrefix(doc, "nothing"), 0U);
  EXPECT_EQ(chat.FindChildWithClassPrefix(0, "RICHCNTL"), 0U);
  EXPECT_EQ(chat.ReadClassName(wide), "RichCntlWide");
  EXPECT_EQ(chat.ReadClassName(0), "");
  EXPECT_EQ(chat.ReadClassName(std::string(300, 'x').size()), "") << "a handle that is no window";
}

TEST_F(ChatFixture, GetBoxTextKeepsTheReportedLength) {
  const Hwnd box = desktop.client.RoomBoxOf(OpenRoom("lobby"));
  EXPECT_EQ(chat.GetBoxText(0), "");
  EXPECT_EQ(chat.GetBoxText(box), "");
  desktop.windows.SetText(box, "caf\xE9");
  EXPECT_EQ(chat.GetBoxText(box), "caf\xC3\xA9");
  desktop.client.SetOverReport(box, 2);
  EXPECT_EQ(chat.GetBoxText(box), std::string("caf\xC3\xA9\0\0", 7));
  desktop.client.SetOverReport(box, -100);  // a nonsense answer reads as empty
  EXPECT_EQ(chat.GetBoxText(box), "");
}

TEST_F(ChatFixture, SendWithAnEmptyBoxSetsAndPressesEnterAtOnce) {
  OpenRoom("lobby");
  chat.SendChatLine("hi");
  EXPECT_EQ(windows.messages, (Strings{"GETTEXTLENGTHW box", "GETTEXTLENGTH box", "GETTEXTW box 1", "SETTEXT box 'hi'", "CHAR box 13"}));
  EXPECT_EQ(desktop.Now(), 0.0);
  EXPECT_EQ(desktop.client.Received(), Strings{"hi"});
}

TEST_F(ChatFixture, SendKeepsTheUsersUnsentText) {
  const Hwnd box = desktop.client.RoomBoxOf(OpenRoom("lobby"));
  desktop.windows.SetText(box, "hel");
  int ticks = 0;
  const int timer = desktop.clock.AddTimer([&] { ++ticks; });
  desktop.clock.SetTimer(timer, true, 0.05);
  chat.SendChatLine("line");
  EXPECT_EQ(windows.messages, (Strings{"GETTEXTLENGTHW box", "GETTEXTLENGTH box", "GETTEXTW box 7", "SETTEXT box ''",
                                       "SETTEXT box 'line'", "CHAR box 13", "SETTEXT box 'hel'"}));
  EXPECT_DOUBLE_EQ(desktop.Now(), 0.3);
  EXPECT_EQ(ticks, 5) << "0.05 s ticks run during the pause, up to the one due as it ends";
  EXPECT_EQ(desktop.windows.Text(box), "hel");
}

TEST_F(ChatFixture, RoomClosedDuringThePauseIsHarmless) {
  const Hwnd box = desktop.client.RoomBoxOf(OpenRoom("lobby"));
  desktop.windows.SetText(box, "typed");
  desktop.clock.At(0.1, [&] { desktop.client.CloseDocument("lobby"); });
  chat.SendChatLine("line");
  EXPECT_EQ(desktop.client.Received(), Strings{"line"});
  EXPECT_FALSE(desktop.windows.IsWindow(box));
  EXPECT_EQ(windows.messages.back(), "SETTEXT box 'typed'");
}

TEST_F(ChatFixture, NoRoomMeansNothingHappens) {
  chat.SendChatLine("x");
  chat.ClearChatDisplay();
  EXPECT_EQ(windows.messages, (Strings{"GETTEXTLENGTHW 0", "GETTEXTLENGTH 0", "GETTEXTW 0 1", "SETTEXT 0 'x'", "CHAR 0 13"}));
  EXPECT_TRUE(desktop.client.Received().empty());
}

TEST_F(ChatFixture, ClearEmptiesTheDisplayOnly) {
  const Hwnd room = OpenRoom("lobby");
  chat.SendChatLine("a");
  windows.messages.clear();
  chat.ClearChatDisplay();
  EXPECT_EQ(windows.messages, Strings{"SETTEXT display ''"});
  EXPECT_EQ(desktop.windows.Text(desktop.client.DisplayOf(room)), "");
}

// The in-memory desktop with a double-byte ANSI code page built as 932 is:
// ASCII in one byte, other characters in two, a lead byte with its top bit
// set and a trail byte that may look like ASCII. It knows the Shift-JIS
// bytes of the few characters the tests use; any other is "?".
class DoubleByteWindows final : public platform::WindowSystem {
 public:
  explicit DoubleByteWindows(sim::SimDesktop& desktop) : inner_(desktop.FirstProgram()), texts_(desktop.windows) {}
  // The input box answers WM_GETTEXTLENGTH in characters, as a rich edit
  // box may, rather than in bytes.
  bool lengthInCharacters = false;

  Hwnd FindWindowA(const char* c) override { return inner_.FindWindowA(c); }
  Hwnd FindWindowExA(Hwnd p, Hwnd a, const char* c) override { return inner_.FindWindowExA(p, a, c); }
  Hwnd GetWindow(Hwnd w, unsigned c) override { return inner_.GetWindow(w, c); }
  int GetClassNameA(Hwnd w, char* b, int n) override { return inner_.GetClassNameA(w, b, n); }
  std::intptr_t SendMessageA(Hwnd w, unsigned m, std::uintptr_t wp, std::intptr_t lp) override {
    if (m != platform::kWmGetTextLength || !lengthInCharacters) return inner_.SendMessageA(w, m, wp, lp);
    const std::string bytes = texts_.Text(w);
    std::intptr_t characters = 0;
    for (std::size_t i = 0; i < bytes.size(); i += static_cast<unsigned char>(bytes[i]) >= 0x80 ? 2 : 1) ++characters;
    return characters;
  }
  std::string ToAnsi(std::string_view text) override {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
      const char32_t cp = utf8::Decode(text, pos);
      const auto it = kCodes.find(cp);
      out += cp < 0x80 ? std::string(1, static_cast<char>(cp)) : it != kCodes.end() ? it->second : "?";
    }
    return out;
  }
  std::string FromAnsi(std::string_view bytes) override {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (static_cast<unsigned char>(bytes[i]) < 0x80) {
        out += bytes[i];
        continue;
      }
      char32_t cp = U'?';
      for (const auto& [c, code] : kCodes) {
        if (bytes.substr(i, 2) == code) cp = c;
      }
      utf8::Append(cp, out);
      ++i;
    }
    return out;
  }

 private:
  inline static const std::map<char32_t, std::string> kCodes = {
      {U'\u79C1', "\x8E\x84"}, {U'\u306E', "\x82\xCC"}, {U'\u8272', "\x90\x46"}};  // 私 の 色
  platform::WindowSystem& inner_;
  const sim::SimWindows& texts_;
};

TEST(ChatDoubleByte, TheUnsentLineIsReadWholeAndComesBack) {
  const std::string typed = "/save \xE7\xA7\x81\xE3\x81\xAE\xE8\x89\xB2";  // "/save 私の色"
  for (const bool inCharacters : {false, true}) {
    desk::Desk desk{{.client = false, .toolbar = false}};
    sim::SimDesktop& desktop = desk.desktop;
    DoubleByteWindows windows{desktop};
    windows.lengthInCharacters = inCharacters;
    chat::ChatBridge chat{windows, desktop};
    desktop.client.Start();
    const Hwnd box = desktop.client.RoomBoxOf(desktop.client.OpenRoom("lobby"));
    desktop.windows.SetText(box, windows.ToAnsi(typed));
    const char* what = inCharacters ? "length in characters" : "length in bytes";
    EXPECT_EQ(chat.GetBoxText(box), typed) << what;
    chat.SendChatLine("<Font Color=#FF0000>\xE8\x89\xB2");
    EXPECT_EQ(desktop.client.Received(), Strings{"<Font Color=#FF0000>\x90\x46"}) << what;
    EXPECT_EQ(desktop.windows.Text(box), "/save \x8E\x84\x82\xCC\x90\x46") << what << ": the unsent line comes back";
  }
}

TEST_F(ChatFixture, PauseOfZeroRunsNoEvents) {
  int ran = 0;
  desktop.clock.At(0, [&] { ++ran; });
  chat.PauseWithEvents(0);
  chat.PauseWithEvents(-1);
  EXPECT_EQ(ran, 0);
  chat.PauseWithEvents(0.001);
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace vulser
