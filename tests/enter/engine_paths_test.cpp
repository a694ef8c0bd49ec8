// Our engine inside the chat client, path by path, on the in-memory desktop
// with the toolbar's real handlers: each way our program can take a report
// (at once, late, after the client gave up, never), its faults while the
// client waits, lines around the longest the client fades, a report within
// a report, a handle that comes back, and two programs of ours on one box.
// Times are stated in the design's own numbers (schedule_world.h).
#include "schedule_world.h"

#include "hooks/chat_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace vulser {
namespace {

using schedule::kPollMs;
using Events = std::vector<std::string>;

constexpr double kNever = std::numeric_limits<double>::infinity();

// The chat client with one room, and our programs beside it.
struct Desk {
  Desk() {
    desktop.StartClient();
    desktop.OpenRoom("lobby");
    desktop.trace = [this](const std::string& event) { events.push_back(event); };
    Start(desktop.Program());
  }
  ~Desk() {
    desktop.meanwhile = nullptr;
    ours.clear();
  }
  schedule::Ours& Start(sim::SimProgram& program) {
    ours.push_back(std::make_unique<schedule::Ours>(desktop, program, store));
    schedule::Ours& o = *ours.back();
    o.app->Start();
    o.Look();
    return o;
  }
  schedule::Ours& First() { return *ours.front(); }
  platform::Hwnd Box() { return desktop.InputBoxOf(desktop.TopChatRoom()); }
  double NowMs() const { return static_cast<double>(desktop.NowMicros()) / 1000.0; }

  // Our program takes its k-th step once the clock, counted from now, has
  // reached stepsAt[k] (kNever: not while the client waits), the others at
  // once; each action runs once its time has come.
  void Script(std::vector<double> stepsAt, std::vector<std::pair<double, std::function<void()>>> actions = {}) {
    const std::int64_t start = desktop.NowMicros();
    std::size_t k = 0;
    desktop.meanwhile = [this, start, stepsAt, actions, k](const sim::SimDesktop::Pause& pause) mutable {
      const auto at = [start](double ms) { return start + static_cast<std::int64_t>(ms * 1000); };
      if (!actions.empty() && at(actions.front().first) <= desktop.NowMicros()) {
        const auto action = actions.front().second;
        actions.erase(actions.begin());
        return action();
      }
      const double next = k < stepsAt.size() ? stepsAt[k] : 0;
      if (next != kNever && at(next) <= desktop.NowMicros() && pause.program->Step()) {
        ++k;
        return;
      }
      std::int64_t until = pause.deadline;
      if (next != kNever && at(next) > desktop.NowMicros()) until = std::min(until, at(next));
      if (!actions.empty()) until = std::min(until, at(actions.front().first));
      desktop.Pass(until);
    };
  }

  // The line pasted into the box of the room on top and sent with Enter:
  // its events, with how long the Enter held the client.
  Events Enter(const std::string& line) {
    events.clear();
    const platform::Hwnd box = Box();
    desktop.SetText(box, line);
    const double start = NowMs();
    desktop.SendMessageA(box, platform::kWmChar, platform::kEnterChar, 0);
    held = NowMs() - start;
    return events;
  }
  std::string Sent() const { return desktop.Received().empty() ? "" : desktop.Received().back(); }

  sim::SimDesktop desktop;
  teststore::MemoryStore store;
  std::vector<std::unique_ptr<schedule::Ours>> ours;
  Events events;
  double held = 0;
};

const std::string kReplyTwo = sim::Utf8ToCp1252(ui::ReplyLine("2 color vulse"));
const Events kTaken = {"enter", "report", "taken", "write", "write", "done", "box had the Enter"};
const Events kFrozen = {"enter", "report", "not taken: frozen", "box had the Enter"};
const Events kNotTaken = {"enter", "report", "not taken", "box had the Enter"};
const Events kGivenUp = {"enter", "report", "taken", "given up", "box had the Enter"};
const Events kSkipped = {"enter", "box had the Enter"};

// "/two", with our program taking its report each way it can; what the
// client records, how long it is held, and what the room gets.
TEST(EnginePaths, EachWayOurProgramTakesAReport) {
  const struct {
    const char* what;
    std::vector<double> stepsAt;  // the claim, the answer, the writes, the end
    std::vector<std::pair<double, const char*>> faults;
    Events events;
    double heldMs, heldAtMostMs;
    bool replied;
    bool handled;  // our handler ran: the toolbar counts two colours
    Events afterwards;  // once the client is free, what our program still sends
  } cases[] = {
      {"at once", {}, {}, kTaken, 0, 0, true, true, {}},
      {"claimed late, while the client still asks", {1500}, {}, kTaken, 1500, 1500, true, true, {}},
      {"claimed in time, answered after the client stopped asking", {1900, 2300}, {}, kTaken, 2300, 2300, true,
       true, {}},
      {"claimed after the client gave up", {2500}, {}, kFrozen, 2000, 2000, false, false, {"claim refused"}},
      {"refused: the claim got no answer", {}, {{0, "lose the claim"}}, kNotTaken, 0, 0, false, false, {}},
      {"never: stopped before the report", {}, {{0, "stop"}}, kFrozen, 2000, 2000, false, false, {}},
      {"hung: stopped five seconds before the report", {}, {{0, "hang"}}, kSkipped, 0, 0, false, false, {}},
      {"its handlers never end", {0, 0, kNever}, {}, kGivenUp, 5000, 5000 + kPollMs, false, true,
       {"write refused", "write refused"}},
      {"killed while its handlers run", {0, 0, kNever}, {{1000, "kill"}}, kGivenUp, 1000, 1000, false, true, {}},
      {"its controller window closed while its handlers run", {0, 0, kNever}, {{1000, "close its window"}},
       kGivenUp, 1000, 1000 + kPollMs, false, true, {"write refused", "write refused"}},
      {"the room closed before the claim", {1500}, {{1000, "close the room"}},
       {"enter", "report", "taken", "done", "box gone"}, 1500, 1500, false, false, {}},
  };
  for (const auto& c : cases) {
    Desk desk;
    sim::SimProgram& program = desk.First().program;
    ASSERT_NE(desk.First().app->ColourCount(), 2);
    std::vector<std::pair<double, std::function<void()>>> actions;
    for (const auto& [at, fault] : c.faults) {
      const std::string f = fault;
      if (f == "lose the claim") program.lostClaims = 1;
      if (f == "stop") program.Stop();
      if (f == "hang") {
        program.Stop();
        desk.desktop.Pass(desk.desktop.NowMicros() + 5'000'000);
      }
      if (f == "kill") actions.emplace_back(at, [&program] { program.End(); });
      if (f == "close its window") actions.emplace_back(at, [&program] { program.CloseControllerWindow(); });
      if (f == "close the room") actions.emplace_back(at, [&desk] { desk.desktop.CloseDocument("lobby"); });
    }
    desk.Script(c.stepsAt, actions);
    EXPECT_EQ(desk.Enter("/two"), c.events) << c.what;
    EXPECT_GE(desk.held, c.heldMs) << c.what;
    EXPECT_LE(desk.held, c.heldAtMostMs) << c.what;
    if (desk.desktop.TopChatRoom() != 0) {
      EXPECT_EQ(desk.Sent(), c.replied ? kReplyTwo : "/two") << c.what;
    }
    // Whatever our program does afterwards with a report the client gave
    // up on changes nothing: not the box, not the toolbar.
    desk.desktop.meanwhile = nullptr;
    desk.events.clear();
    desk.desktop.DoEvents();
    EXPECT_EQ(desk.events, c.afterwards) << c.what;
    EXPECT_EQ(desk.First().app->ColourCount() == 2, c.handled) << c.what;
    if (desk.Box() != 0) {
      EXPECT_EQ(desk.desktop.Text(desk.Box()), "") << c.what;
    }
  }
}

// A program that took no report in time is frozen to the client: its next
// report is sent only if it answers a probe within 200 ms, and a hung one
// is not asked at all. Once it answers, it is reported to again.
TEST(EnginePaths, AFrozenProgramIsProbedThenSkipped) {
  Desk desk;
  sim::SimProgram& program = desk.First().program;
  program.Stop();
  EXPECT_EQ(desk.Enter("/two"), kFrozen);
  EXPECT_EQ(desk.held, 2000);
  const struct {
    const char* what;
    double stoppedMs;  // before the Enter
    double heldMs;
  } probes[] = {{"stopped", 2000, 200}, {"hung", 5000, 0}};
  for (const auto& p : probes) {
    desk.desktop.Pass(desk.desktop.NowMicros() + static_cast<std::int64_t>(p.stoppedMs * 1000) - 2'000'000);
    EXPECT_EQ(desk.Enter("/two"), kSkipped) << p.what;
    EXPECT_EQ(desk.held, p.heldMs) << p.what;
    EXPECT_EQ(desk.Sent(), "/two") << p.what;
  }
  program.Continue();
  desk.desktop.DoEvents();
  EXPECT_EQ(desk.Enter("/two"), kTaken);
  EXPECT_EQ(desk.Sent(), kReplyTwo);
}

// The reports of one Enter share 2000 ms: two programs of ours that take
// nothing hold the client that long in all, and the older is not asked.
TEST(EnginePaths, TheReportsOfOneEnterShareTheirTime) {
  Desk desk;
  sim::SimProgram& second = desk.desktop.StartProgram();
  desk.Start(second);
  desk.First().program.Stop();
  second.Stop();
  EXPECT_EQ(desk.Enter("/two"), kFrozen);
  EXPECT_EQ(desk.held, 2000);
}

// However long the user reads the message box of "/help", the handlers
// then get their full time; a program that stopped meanwhile is given up
// as soon as the box closes, and the box is emptied as the handlers would
// have done.
TEST(EnginePaths, ReadingTheMessageBoxDoesNotCount) {
  {
    Desk desk;
    desk.First().toolkit.whileMessageShown = [&desk] { desk.desktop.Pass(desk.desktop.NowMicros() + 9'000'000); };
    desk.Script({0, 0, 4000});  // the claim, the answer, then the message box after 4 s
    EXPECT_EQ(desk.Enter("/help"), (Events{"enter", "report", "taken", "message box shown", "message box closed",
                                          "write", "write", "done", "box had the Enter"}));
    EXPECT_EQ(desk.held, 13000);
  }
  {
    Desk desk;
    sim::SimProgram& program = desk.First().program;
    double closed = 0;
    desk.First().toolkit.whileMessageShown = [&] {
      program.Stop();
      desk.desktop.Pass(desk.desktop.NowMicros() + 6'000'000);
      closed = desk.NowMs();
    };
    const std::size_t lines = desk.desktop.Received().size();
    EXPECT_EQ(desk.Enter("/help"), (Events{"enter", "report", "taken", "message box shown", "message box closed",
                                          "given up", "box emptied", "box had the Enter"}));
    EXPECT_LE(desk.NowMs() - closed, kPollMs);
    EXPECT_EQ(desk.desktop.Received().size(), lines) << "nothing sent";
  }
}

// A message box the client no longer waits for is our own, as on Windows:
// the user still reads the command list.
TEST(EnginePaths, AMessageBoxTheClientRefusedIsOurOwn) {
  Desk desk;
  desk.Script({0, 0, 6000});  // the claim, the answer, then the message box after the limit
  const Events events = desk.Enter("/help");
  EXPECT_EQ(events, kGivenUp);
  // Our program goes on with its handlers once the client has given up.
  while (desk.First().program.Step()) {
  }
  EXPECT_EQ(std::count(desk.events.begin(), desk.events.end(), "message box shown"), 0);
  ASSERT_EQ(desk.First().toolkit.Messages().size(), 1U);
  EXPECT_EQ(desk.First().toolkit.Messages()[0], hooks::kHelpText);
}

// Lines around the longest the client fades: 1024 characters are faded
// there, 1025 go as typed.
TEST(EnginePaths, TheLongestLineFadedIs1024Characters) {
  Desk desk;
  desk.Enter("/auto on");
  const autofade::Swatches colours = schedule::SwatchesOf(*desk.First().app);
  for (const std::size_t length : {1023, 1024, 1025}) {
    const std::string line(length, 'x');
    const Events events = desk.Enter(line);
    if (length <= 1024) {
      EXPECT_EQ(desk.Sent(), schedule::FadedLine(colours, line)) << length;
    } else {
      EXPECT_EQ(events, (Events{"enter", "too long", "box had the Enter"}));
      EXPECT_EQ(desk.Sent(), line);
    }
  }
}

// A handler of "/nest" writes "/two" into the box and sends it with an
// Enter while the client waits on the report of "/nest": the client
// reports "/two" within that report, and the room gets the reply once.
TEST(EnginePaths, AReportWithinAReport) {
  Desk desk;
  const std::size_t lines = desk.desktop.Received().size();
  EXPECT_EQ(desk.Enter("/nest"), (Events{"enter", "report", "taken", "write", "enter", "report", "taken", "write",
                                        "write", "done", "box had the Enter", "done", "box had the Enter"}));
  ASSERT_EQ(desk.desktop.Received().size(), lines + 1);
  EXPECT_EQ(desk.Sent(), kReplyTwo);
}

// A room closes and the window system gives the next room's box the old
// box's handle: our program's next look puts our subclass on the new box,
// whose lines are faded and commands answered, and no key goes astray.
TEST(EnginePaths, ANewBoxWithTheHandleOfOneGone) {
  Desk desk;
  desk.Enter("/auto on");
  const platform::Hwnd old = desk.Box();
  desk.desktop.CloseDocument("lobby");
  desk.desktop.ReuseHandle(old);
  desk.desktop.OpenRoom("games");
  ASSERT_EQ(desk.Box(), old);
  EXPECT_EQ(desk.Enter("unwatched"), Events{}) << "our subclass is not on the new window";
  desk.events.clear();
  desk.desktop.Wait(11);
  EXPECT_EQ(std::count(desk.events.begin(), desk.events.end(), "subclassed again"), 1);
  desk.Enter("/two");
  EXPECT_EQ(desk.Sent(), kReplyTwo);
  desk.Enter("/auto on");
  desk.Enter("plain");
  EXPECT_EQ(desk.Sent(), schedule::FadedLine(schedule::SwatchesOf(*desk.First().app), "plain"));
  EXPECT_EQ(desk.desktop.KeysToGoneBoxes(), 0);
}

// An old and a new program of ours on one box, each with its own
// controller window and process: the newer is served first, so its
// colours fade the line and its handler answers the command; the old one,
// killed, is served nothing more, and started again it is watched anew.
TEST(EnginePaths, AnOldAndANewProgramOnOneBox) {
  Desk desk;
  schedule::Ours& old = desk.First();
  desk.Enter("/auto on");
  old.app->RandomColours();
  schedule::Ours& young = desk.Start(desk.desktop.StartProgram());
  ASSERT_NE(young.program.ControllerWindow(), old.program.ControllerWindow());
  ASSERT_NE(young.program.Process(), old.program.Process());
  old.program.Stop();
  desk.Enter("/auto on");
  EXPECT_EQ(desk.Sent(), sim::Utf8ToCp1252(ui::ReplyLine("auto vulse on")));
  EXPECT_EQ(desk.Enter("plain"), (Events{"enter", "faded in place", "left alone", "box had the Enter",
                                        "faded posted"}));
  EXPECT_EQ(desk.Sent(), schedule::FadedLine(schedule::SwatchesOf(*young.app), "plain"));
  old.program.End();
  EXPECT_EQ(desk.Enter("plain"), (Events{"enter", "owner gone", "faded in place", "box had the Enter",
                                        "faded posted"}));
  schedule::Ours& again = desk.Start(desk.desktop.StartProgram());
  young.program.End();
  desk.Enter("/two");
  EXPECT_EQ(desk.Sent(), kReplyTwo) << "the program started again answers";
  (void)again;
}

// What our program says of a box late reaches the client after what it
// said next: the client keeps the newer word.
TEST(EnginePaths, AnOldWordThatCameLateChangesNothing) {
  Desk desk;
  desk.Enter("/auto on");
  autofade::Swatches older, newer;
  older.fill({200, 0, 0});
  newer.fill({0, 0, 200});
  desk.First().program.lateTells = 1;
  desk.First().app->SubClass1().FadesInPlace(older);  // reaches the client late
  desk.First().app->SubClass1().FadesInPlace(newer);  // reaches it first
  desk.Enter("plain");
  EXPECT_EQ(desk.Sent(), schedule::FadedLine(newer, "plain"));
}

// Until our program has said what it wants of a box, every Enter there is
// reported to it, commands and all.
TEST(EnginePaths, UntilOurProgramHasSaidEveryEnterIsReported) {
  sim::SimDesktop desktop;
  teststore::MemoryStore store;
  desktop.StartClient();
  desktop.OpenRoom("lobby");
  Events events;
  desktop.trace = [&events](const std::string& e) { events.push_back(e); };
  desktop.Program().lateTells = 1;
  schedule::Ours ours(desktop, desktop.Program(), store);
  ours.app->Start();
  const platform::Hwnd box = desktop.InputBoxOf(desktop.TopChatRoom());
  const struct {
    const char* line;
    Events events;
    std::string sent;
  } cases[] = {
      {"hello", {"enter", "state untrusted", "report", "taken", "done", "box had the Enter"}, "hello"},
      {"/two", {"enter", "state untrusted", "report", "taken", "write", "write", "done", "box had the Enter"},
       kReplyTwo},
  };
  for (const auto& c : cases) {
    events.clear();
    desktop.SetText(box, c.line);
    desktop.SendMessageA(box, platform::kWmChar, platform::kEnterChar, 0);
    EXPECT_EQ(events, c.events) << c.line;
    EXPECT_EQ(desktop.Received().back(), c.sent) << c.line;
  }
}

// A line faded in place, then another watcher's report during which the
// room closes: the program that faded it hears nothing of a box that is
// gone.
TEST(EnginePaths, NoWordOfALineFadedInABoxThatIsGone) {
  Desk desk;
  sim::SimProgram& untold = desk.desktop.StartProgram();
  untold.lateTells = 2;  // its start and its first look
  desk.Start(untold);
  schedule::Ours& fader = desk.Start(desk.desktop.StartProgram());
  desk.Enter("/auto on");
  ASSERT_EQ(fader.app->SubClass1().Target(), desk.Box());
  desk.Script({}, {{0, [&desk] { desk.desktop.CloseDocument("lobby"); }}});
  EXPECT_EQ(desk.Enter("hello"), (Events{"enter", "faded in place", "state untrusted", "report", "taken", "done",
                                        "box gone"}));
}

}  // namespace
}  // namespace vulser
