// Our engine inside the chat client, on the in-memory desktop, with the
// toolbar's real handlers: the events of each Enter against the table that
// the Wine build plays too, our program stopped, killed or unreadable, what
// other programs' requests can do, and a randomized run of all of it.
#include "enter/engine.h"
#include "hooks/program.h"
#include "platform/sim/cp1252.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_toolkit.h"
#include "shared/enter_cases.h"
#include "test-store/memory_store.h"
#include "ui/vulse.h"

#include <gtest/gtest.h>

#include <random>

namespace vulser {
namespace {

using platform::kWmChar;

// The chat client with one room, our toolbar beside it.
struct Client {
  sim::SimDesktop desktop;
  sim::SimToolkit toolkit{desktop};
  teststore::MemoryStore store;
  std::unique_ptr<hooks::Program> program;
  ui::Vulse* app = nullptr;
  platform::Hwnd box = 0;
  std::vector<std::string> events;

  // `first`: the hook whose handler runs first on a report, instead of the
  // newest attached.
  explicit Client(const std::string& first = "") {
    desktop.StartClient();
    box = desktop.InputBoxOf(desktop.OpenRoom("lobby"));
    desktop.trace = [this](const std::string& event) { events.push_back(event); };
    program = std::make_unique<hooks::Program>(ui::ServicesOf(desktop, desktop, desktop, toolkit, store));
    app = &program->App();
    if (!first.empty()) desktop.PutHookFirst(first == "SubClass1" ? app->SubClass1() : app->SubClass2());
    app->Start();
  }
  // Typed into the room on top, as a user types: our program takes its
  // messages between the keys. Returns the events of the Enter.
  std::vector<std::string> TypeKeys(const std::string& typed) {
    events.clear();
    const platform::Hwnd top = desktop.InputBoxOf(desktop.TopChatRoom());
    for (unsigned char c : typed) {
      desktop.SendMessageA(top, kWmChar, c, 0);
      desktop.DoEvents();
    }
    return events;
  }
  std::string Sent() const { return desktop.Received().empty() ? "" : desktop.Received().back(); }
};

TEST(InClient, EachEnterAsTheTableSays) {
  Client c;
  for (const auto& enter : cases::EnterCases()) EXPECT_EQ(c.TypeKeys(enter.typed), enter.events) << enter.what;
  c.desktop.EndProgram();
  EXPECT_EQ(c.TypeKeys(cases::kOwnerGone.typed), cases::kOwnerGone.events) << cases::kOwnerGone.what;
  EXPECT_EQ(c.Sent(), "after");
}

// Our handlers may run in either order on a report: the room gets the same.
TEST(InClient, EitherHookOrderSendsTheSameLines) {
  std::vector<std::vector<std::string>> sent;
  for (const char* first : {"SubClass1", "SubClass2"}) {
    Client c(first);
    for (const auto& enter : cases::EnterCases()) c.TypeKeys(enter.typed);
    sent.push_back(c.desktop.Received());
  }
  EXPECT_EQ(sent[0], sent[1]);
}

TEST(InClient, AStoppedProgramCostsTheClientOneWaitThenNone) {
  Client c;
  c.TypeKeys("/auto on\r");
  c.desktop.StopProgram();
  const double start = c.desktop.Now();
  const struct {
    const char* typed;
    std::vector<std::string> events;
    double atMostMs;  // what the client spends on it, as the design states it
  } steps[] = {
      {"plain\r", {"enter", "faded in place", "box had the Enter", "faded posted"}, 0},
      {"/two\r", {"enter", "left alone", "report", "not taken: frozen", "box had the Enter"}, 2000},
      {"/two\r", {"enter", "left alone", "not reported: frozen", "box had the Enter"}, 0},
  };
  double before = start;
  for (const auto& step : steps) {
    EXPECT_EQ(c.TypeKeys(step.typed), step.events) << step.typed;
    EXPECT_LE((c.desktop.Now() - before) * 1000, step.atMostMs + 1) << step.typed;
    EXPECT_NE(c.Sent().find(step.typed[0] == '/' ? "/two" : "<Font Color="), std::string::npos) << "sent at once";
    before = c.desktop.Now();
  }
  c.desktop.ContinueProgram();
  c.desktop.DoEvents();
  EXPECT_EQ(c.TypeKeys("/two\r"),
            (std::vector<std::string>{"enter", "left alone", "report", "taken", "write", "write", "done",
                                      "box had the Enter"}));
  EXPECT_NE(c.Sent().find("2 color vulse"), std::string::npos);
}

// What the client believes of our program comes only with the secret it
// gave our program: a stranger's word (auto-fade on, in red) changes nothing.
TEST(InClient, OnlyOurProgramSaysWhatItWantsOfABox) {
  Client c;
  enter::BoxState red{enter::kFadeInPlace, {}};
  red.swatches.fill({255, 0, 0});
  for (const enter::Secret guess : {enter::Secret{}, enter::Secret{1, 2}, enter::Secret{~0ULL, ~0ULL}}) {
    EXPECT_FALSE(c.desktop.StrangerTell(c.box, guess, red));
  }
  EXPECT_EQ(c.TypeKeys("plain\r"), (std::vector<std::string>{"enter", "box had the Enter"}));
  EXPECT_EQ(c.Sent(), "plain") << "auto-fade is off";
}

// The box's last message, sent by a stranger to a box that lives on: our
// hooks there go on as before, and our program's next look finds them so.
TEST(InClient, ABoxEndsOnlyWhenItIsGone) {
  Client c;
  c.TypeKeys("/auto on\r");
  c.desktop.SendLastMessage(c.box);
  c.TypeKeys("plain\r");
  EXPECT_TRUE(cases::Faded(c.Sent())) << "still faded: " << c.Sent();
  c.desktop.Wait(10);
  EXPECT_EQ(c.TypeKeys("/two\r"),
            (std::vector<std::string>{"enter", "left alone", "report", "taken", "write", "write", "done",
                                      "box had the Enter"}))
      << "not subclassed again";
}

TEST(InClient, OtherProgramsRequestsChangeNothing) {
  Client c;
  const platform::Hwnd ours = c.desktop.ControllerWindow();
  // An unwatch needs the number of our watch, which nobody else knows.
  for (std::uint32_t guess : {0U, 1U, 2U, 0xFFFFFFFFU, 2654435761U}) c.desktop.StrangerUnwatch(c.box, ours, guess);
  // Nobody can watch a box in a program's name but that program: not ours,
  // with a number of the stranger's own to unwatch with, nor another window
  // of the client.
  const platform::Hwnd display = c.desktop.DisplayOf(c.desktop.TopChatRoom());
  EXPECT_FALSE(c.desktop.StrangerWatch(c.box, ours, 0x5EED));
  c.desktop.StrangerUnwatch(c.box, ours, 0x5EED);
  EXPECT_FALSE(c.desktop.StrangerWatch(display, ours, 0x5EED));
  EXPECT_FALSE(c.desktop.StrangerWatch(c.box, display, 1));
  EXPECT_FALSE(c.desktop.StrangerWatch(display, display, 1));
  // Claims, ends, writes and message boxes need the token of a report the
  // client waits on.
  const auto guesses = [&c] {
    int taken = 0;
    for (std::uint64_t token = 0; token < 2000; ++token) {
      for (const std::uint64_t guess : {token, std::uint64_t{token * 0x9E3779B97F4A7C15ULL}}) {
        taken += c.desktop.StrangerClaim(guess);
        taken += c.desktop.StrangerWrite(guess, c.box, "stranger");
        taken += c.desktop.StrangerShowMessage(guess);
      }
    }
    return taken;
  };
  EXPECT_EQ(guesses(), 0) << "no report pending";
  int duringReport = -1;
  c.toolkit.whileMessageShown = [&] { duringReport = guesses(); };
  c.TypeKeys("/help\r");
  EXPECT_EQ(duringReport, 0) << "while a report is pending";
  EXPECT_EQ(c.desktop.Text(c.box), "");
  // A report our engine in the client did not send runs no handler.
  c.desktop.SetText(c.box, "/auto on");
  for (const std::uint64_t token : {0ULL, 1ULL, 0x5EEDULL}) EXPECT_FALSE(c.desktop.StrangerReport(c.box, token));
  c.desktop.SetText(c.box, "");
  EXPECT_EQ(c.app->SubClass1().Target(), 0U) << "auto-fade stays off";
  c.TypeKeys("/two\r");
  EXPECT_NE(c.Sent().find("2 color vulse"), std::string::npos) << "the command hook still answers: " << c.Sent();
}

TEST(InClient, AnEnterWhoseRoomClosedMeanwhileGoesNoFurther) {
  Client c;
  const std::size_t lines = c.desktop.Received().size();
  c.toolkit.whileMessageShown = [&c] { c.desktop.CloseDocument("lobby"); };
  const auto events = c.TypeKeys("/help\r");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "box gone");
  EXPECT_EQ(c.desktop.Received().size(), lines);
  c.desktop.OpenRoom("games");
  c.desktop.Wait(10);
  c.TypeKeys("/two\r");
  EXPECT_NE(c.Sent().find("2 color vulse"), std::string::npos) << "the next room is served";
}

// Another add-on that subclassed each room's box before us puts back what
// it found while ours sits above it: our program notices at its next
// look for the room and is served again there, auto-fade and commands
// alike; and the records of boxes that closed without our subclass hearing
// of it never fill the client's table.
TEST(InClient, AnAddOnThatPutsBackWhatItFoundLeavesUsOutOnlyUntilTheNextLook) {
  Client c;
  c.TypeKeys("/auto on\r");
  c.desktop.AddOnPutsBackWhatItFound(c.box);
  c.TypeKeys("plain\r");
  EXPECT_EQ(c.Sent(), "plain") << "cut out: the line goes as typed";
  c.desktop.Wait(10);
  c.TypeKeys("plain\r");
  EXPECT_TRUE(cases::Faded(c.Sent())) << "faded again: " << c.Sent();
  c.TypeKeys("/two\r");
  EXPECT_NE(c.Sent().find("2 color vulse"), std::string::npos) << c.Sent();

  // Each room closes while the add-on has put back what it found.
  c.desktop.AddOnPutsBackWhatItFound(c.box);
  c.desktop.CloseDocument("lobby");
  for (int room = 0; room < 70; ++room) {
    const std::string name = "room " + std::to_string(room);
    const platform::Hwnd box = c.desktop.InputBoxOf(c.desktop.OpenRoom(name));
    c.desktop.Wait(10);
    c.TypeKeys("/three\r");
    ASSERT_NE(c.Sent().find("3 color vulse"), std::string::npos) << name << ": " << c.Sent();
    c.desktop.AddOnPutsBackWhatItFound(box);
    c.desktop.CloseDocument(name);
  }
}

// Random users, rooms, stops and deaths of our program, and strangers, in
// runs of fixed seeds. The strangers' twin run, without them, must send the
// very same lines.
struct RandomRun {
  std::vector<std::string> sent;
  std::string failure;  // the first invariant broken

  RandomRun(unsigned seed, bool strangers) {
    static const char* const kLines[] = {"hello", "/auto on", "/auto off", "/two", "/five", "/rnd", "/help",
                                         "<font color=#000000>x", "/save s", "/load s", "", " /x", "/clear",
                                         "caf\xE9 & <3"};
    std::mt19937 random(seed);
    std::mt19937 strange(seed ^ 0x9E3779B9U);
    const auto pick = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    Client c;
    bool helpCloses = false;
    c.toolkit.whileMessageShown = [&] {
      c.desktop.Wait(pick(3));
      if (helpCloses) c.desktop.CloseDocument("lobby");
    };
    for (int step = 0; step < 400 && failure.empty(); ++step) {
      if (strangers) Stranger(c, strange);
      switch (pick(20)) {
        case 0:
          c.desktop.OpenRoom(pick(2) ? "lobby" : "games");
          break;
        case 1:
          c.desktop.CloseDocument(pick(2) ? "lobby" : "games");
          break;
        case 2:
          c.desktop.StopProgram();
          break;
        case 3:
          c.desktop.ContinueProgram();
          break;
        case 4:
          if (pick(10) == 0) c.desktop.EndProgram();
          break;
        case 5:
          c.desktop.Wait(pick(12));
          break;
        default: {
          const std::string line = kLines[pick(std::size(kLines))];
          helpCloses = pick(4) == 0;
          Enter(c, line);
        }
      }
    }
    sent = c.desktop.Received();
  }

  void Enter(Client& c, const std::string& line) {
    const platform::Hwnd box = c.desktop.InputBoxOf(c.desktop.TopChatRoom());
    if (box == 0) return;
    const std::size_t before = c.desktop.Received().size();
    const double start = c.desktop.Now();
    c.TypeKeys(line + "\r");
    const std::size_t lines = c.desktop.Received().size() - before;
    const bool alive = c.desktop.IsWindow(box);
    const bool mayVanish = line.empty() || line == "/help" || !alive;
    // The client waits on us 2000 ms for the take and 5000 ms for the
    // handlers, plus what the user spends reading the command list.
    const double limitMs = 2000 + 5000 + 3000;
    if (lines > 1) failure = "\"" + line + "\" sent " + std::to_string(lines) + " lines";
    if (lines == 0 && !mayVanish) failure = "\"" + line + "\" lost";
    if ((c.desktop.Now() - start) * 1000 > limitMs) failure = "\"" + line + "\" held the client past its limit";
    if (lines == 1) {
      const std::string got = sim::Cp1252ToUtf8(c.desktop.Received().back());
      const bool known = got == sim::Cp1252ToUtf8(line) || cases::Faded(got) ||
                         got.rfind("<font color=#777777", 0) == 0;
      if (!known) failure = "\"" + line + "\" became \"" + got + "\"";
    }
  }

  static void Stranger(Client& c, std::mt19937& strange) {
    const platform::Hwnd box = c.desktop.InputBoxOf(c.desktop.TopChatRoom());
    const platform::Hwnd display = c.desktop.DisplayOf(c.desktop.TopChatRoom());
    switch (strange() % 8) {
      case 0:
        c.desktop.StrangerUnwatch(box, c.desktop.ControllerWindow(), strange());
        break;
      case 1:
        c.desktop.StrangerWatch(box, display, strange());
        break;
      case 4: {
        // In our program's name, then an unwatch with the stranger's number.
        // (While ours is stopped, the first such request costs the client
        // the one wait it waits on a program that does not answer.)
        if (!c.desktop.Program().Running()) break;
        const std::uint32_t number = strange();
        c.desktop.StrangerWatch(strange() % 2 ? box : display, c.desktop.ControllerWindow(), number);
        c.desktop.StrangerUnwatch(box, c.desktop.ControllerWindow(), number);
        break;
      }
      case 2:
        c.desktop.StrangerWrite(strange(), box, "stranger");
        break;
      case 3:
        c.desktop.StrangerShowMessage(strange());
        break;
      case 5: {
        enter::BoxState red{enter::kFadeInPlace, {}};
        red.swatches.fill({255, 0, 0});
        c.desktop.StrangerTell(box, {strange(), strange()}, red);
        c.desktop.StrangerClaim(strange());
        c.desktop.StrangerReport(box, strange());
        break;
      }
      case 6:
        c.desktop.SendLastMessage(box);
        break;
      default:
        break;
    }
  }
};

TEST(InClient, RandomRunsKeepEveryLineAndStrangersChangeNothing) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const RandomRun plain(seed, false), strange(seed, true);
    ASSERT_EQ(plain.failure, "") << "seed " << seed;
    ASSERT_EQ(strange.failure, "") << "seed " << seed << " with strangers";
    ASSERT_EQ(plain.sent, strange.sent) << "seed " << seed;
  }
}

}  // namespace
}  // namespace vulser
