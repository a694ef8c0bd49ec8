// Our engine inside the chat client, path by path, on the in-memory desktop
// with the toolbar's real handlers: each way our program can take a report
// (at once, late, after the client gave up, never), its faults while the
// client waits, lines around the longest the client fades, a report within
// a report, a handle that comes back, and two programs of ours on one box.
// Times are stated in the design's own numbers (memory-desktop/desk.h).
#include "hooks/chat_hooks.h"
#include "memory-desktop/desk.h"
#include "shared/limits.h"
#include "platform/chat_client_classes.h"
#include "shared/enter_cases.h"
#include "text/ascii.h"
#include "ui/announcement.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vulser {
namespace {

using namespace vulser::desk;
using namespace vulser::limits;

constexpr double kNever = Desk::kNever;

const std::string kReplyTwo = sim::Utf8ToCp1252(ui::ReplyLine("2 color vulse"));
const Events kAnswered = {"enter", "report", "taken", "write", "write", "done", "box had the Enter"};
const Events kFrozen = {"enter", "report", "not taken: frozen", "box had the Enter"};
const Events kNotTaken = {"enter", "report", "not taken", "box had the Enter"};
const Events kGivenUp = {"enter", "report", "taken", "given up", "box had the Enter"};
const Events kStalled = {"enter", "report", "taken", "given up: frozen", "box had the Enter"};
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
      {"at once", {}, {}, kAnswered, 0, 0, true, true, {}},
      {"claimed late, while the client still asks", {1500}, {}, kAnswered, 1500, 1500, true, true, {}},
      {"claimed in time, answered after the client stopped asking", {1900, 2300}, {}, kAnswered, 2300, 2300, true,
       true, {}},
      {"claimed after the client gave up", {2500}, {}, kFrozen, 2000, 2000, false, false, {"thawed"}},
      {"refused: the claim got no answer", {}, {{0, "lose the claim"}}, kNotTaken, 0, 0, false, false, {}},
      {"never: stopped before the report", {}, {{0, "stop"}}, kFrozen, 2000, 2000, false, false, {}},
      {"hung: stopped five seconds before the report", {}, {{0, "hang"}}, kSkipped, 0, 0, false, false, {}},
      {"its handlers never end", {0, 0, kNever}, {}, kStalled, 5000, 5000 + kPollMs, false, true,
       {"write refused", "write refused", "thawed"}},
      {"killed while its handlers run", {0, 0, kNever}, {{1000, "kill"}}, kGivenUp, 1000, 1000, false, true, {}},
      {"its controller window closed while its handlers run", {0, 0, kNever}, {{1000, "close its window"}},
       {"enter", "report", "taken", "controller gone", "given up", "box had the Enter"}, 1000, 1000 + kPollMs, false,
       true, {"write refused", "write refused"}},
      {"the room closed before the claim", {1500}, {{1000, "close the room"}},
       {"enter", "report", "taken", "done", "box gone"}, 1500, 1500, false, false, {}},
  };
  for (const auto& c : cases) {
    Desk desk;
    sim::SimProgram& program = desk.First().program;
    ASSERT_NE(desk.App().ColourCount(), 2);
    std::vector<std::pair<double, std::function<void()>>> actions;
    for (const auto& [at, fault] : c.faults) {
      const std::string f = fault;
      if (f == "lose the claim") program.lostClaims = 1;
      if (f == "stop") program.Stop();
      if (f == "hang") {
        program.Stop();
        desk.desktop.clock.Pass(desk.desktop.clock.Micros() + sim::SimProgram::kHungAfterMicros);
      }
      if (f == "kill") actions.emplace_back(at, [&program] { program.End(); });
      if (f == "close its window") actions.emplace_back(at, [&program] { program.CloseControllerWindow(); });
      if (f == "close the room") actions.emplace_back(at, [&desk] { desk.desktop.client.CloseDocument("lobby"); });
    }
    desk.Script(c.stepsAt, actions);
    EXPECT_EQ(desk.Enter("/two"), c.events) << c.what;
    EXPECT_GE(desk.held, c.heldMs) << c.what;
    EXPECT_LE(desk.held, c.heldAtMostMs) << c.what;
    if (desk.desktop.client.TopChatRoom() != 0) {
      EXPECT_EQ(desk.Sent(), c.replied ? kReplyTwo : "/two") << c.what;
    }
    // Whatever our program does afterwards with a report the client gave
    // up on changes nothing: not the box, not the toolbar.
    desk.desktop.meanwhile = nullptr;
    desk.events.clear();
    desk.desktop.DoEvents();
    EXPECT_EQ(desk.events, c.afterwards) << c.what;
    EXPECT_EQ(desk.App().ColourCount() == 2, c.handled) << c.what;
    if (desk.Box() != 0) {
      EXPECT_EQ(desk.desktop.windows.Text(desk.Box()), "") << c.what;
    }
  }
}

// A program that took no report in time is frozen to the client: nothing
// it would wait for goes to it any more, stopped or hung, so its commands
// go as typed at once. Once it runs again, the report it was late for gives
// the client its token back, and the very next command is reported.
TEST(EnginePaths, AFrozenProgramCostsOneWaitThenNone) {
  Desk desk;
  sim::SimProgram& program = desk.First().program;
  program.Stop();
  EXPECT_EQ(desk.Enter("/two"), kFrozen);
  EXPECT_EQ(desk.held, 2000);
  const Events skipped = {"enter", "not reported: frozen", "box had the Enter"};
  for (const double stoppedMs : {2000.0, 5000.0, 60000.0}) {
    desk.desktop.clock.Pass(desk.desktop.clock.Micros() + static_cast<std::int64_t>(stoppedMs * 1000) - 2'000'000);
    EXPECT_EQ(desk.Enter("/two"), skipped) << stoppedMs;
    EXPECT_EQ(desk.held, 0) << stoppedMs;
    EXPECT_EQ(desk.Sent(), "/two") << stoppedMs;
  }
  program.Continue();
  desk.events.clear();
  desk.desktop.DoEvents();
  EXPECT_EQ(desk.events, Events{"thawed"}) << "the report it was late for is withdrawn; its token comes back";
  EXPECT_EQ(desk.Enter("/two"), kAnswered);
  EXPECT_EQ(desk.Sent(), kReplyTwo);
}

// Thawed, a program is frozen again only by another wait it lets run out:
// a busy spell shorter than the client's wait, on a later command, is
// waited out, and the command answered.
TEST(EnginePaths, AThawedProgramIsWaitedForAsBefore) {
  Desk desk;
  sim::SimProgram& program = desk.First().program;
  program.Stop();
  EXPECT_EQ(desk.Enter("/two"), kFrozen);
  program.Continue();
  desk.desktop.DoEvents();
  desk.Enter("/five");
  for (int spell = 0; spell < 3; ++spell) {
    desk.Script({300});  // takes the report 300 ms late
    EXPECT_EQ(desk.Enter("/two"), kAnswered) << spell;
    EXPECT_EQ(desk.held, 300) << spell;
    EXPECT_EQ(desk.Sent(), kReplyTwo) << spell;
    desk.Enter("/five");
  }
}

// The token a frozen program is posted can be lost with the window it was
// posted to: posted again when the program next asks for something, at
// most once a second, it thaws the program, whose next look watches the
// box again.
TEST(EnginePaths, AFrozenProgramThatLostItsTokenIsPostedItAgain) {
  Desk desk;
  sim::SimProgram& program = desk.First().program;
  program.Stop();
  EXPECT_EQ(desk.Enter("/two"), kFrozen);
  program.CloseControllerWindow();
  program.Continue();
  desk.desktop.Wait(0.5);
  EXPECT_EQ(program.thaws, 0) << "the token went with the window";
  desk.events.clear();
  desk.desktop.Wait(10);
  ASSERT_FALSE(desk.events.empty());
  EXPECT_EQ(desk.events.front(), "watch refused: frozen");
  EXPECT_EQ(desk.events.back(), "thawed");
  EXPECT_EQ(program.thawsHeard, 1);
  desk.desktop.Wait(10);
  EXPECT_EQ(desk.Enter("/two"), kAnswered);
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
    desk.First().toolkit.whileMessageShown = [&desk] { desk.desktop.clock.Pass(desk.desktop.clock.Micros() + 9'000'000); };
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
      desk.desktop.clock.Pass(desk.desktop.clock.Micros() + 6'000'000);
      closed = desk.NowMs();
    };
    const std::size_t lines = desk.desktop.client.Received().size();
    EXPECT_EQ(desk.Enter("/help"), (Events{"enter", "report", "taken", "message box shown", "message box closed",
                                          "given up: frozen", "box emptied", "box had the Enter"}));
    EXPECT_LE(desk.NowMs() - closed, kPollMs);
    EXPECT_EQ(desk.desktop.client.Received().size(), lines) << "nothing sent";
  }
}

// A message box the client no longer waits for is our own, as on Windows:
// the user still reads the command list.
TEST(EnginePaths, AMessageBoxTheClientRefusedIsOurOwn) {
  Desk desk;
  desk.Script({0, 0, 6000});  // the claim, the answer, then the message box after the limit
  const Events events = desk.Enter("/help");
  EXPECT_EQ(events, kStalled);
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
  const autofade::Swatches colours = desk.App().Swatches();
  for (const std::size_t length : {1023, 1024, 1025}) {
    const std::string line(length, 'x');
    const Events events = desk.Enter(line);
    if (length <= 1024) {
      EXPECT_EQ(desk.Sent(), FadedLine(colours, line)) << length;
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
  const std::size_t lines = desk.desktop.client.Received().size();
  EXPECT_EQ(desk.Enter("/nest"), (Events{"enter", "report", "taken", "write", "enter", "report", "taken", "write",
                                        "write", "done", "box had the Enter", "done", "box had the Enter"}));
  ASSERT_EQ(desk.desktop.client.Received().size(), lines + 1);
  EXPECT_EQ(desk.Sent(), kReplyTwo);
}

// A room closes and the window system gives the next room's box the old
// box's handle: our program's next look puts our subclass on the new box,
// whose lines are faded and commands answered, and no key goes astray.
TEST(EnginePaths, ANewBoxWithTheHandleOfOneGone) {
  Desk desk;
  desk.Enter("/auto on");
  const platform::Hwnd old = desk.Box();
  desk.desktop.client.CloseDocument("lobby");
  desk.desktop.windows.ReuseHandle(old);
  desk.desktop.client.OpenRoom("games");
  ASSERT_EQ(desk.Box(), old);
  EXPECT_EQ(desk.Enter("unwatched"), Events{}) << "our subclass is not on the new window";
  desk.events.clear();
  desk.desktop.Wait(11);
  EXPECT_EQ(std::count(desk.events.begin(), desk.events.end(), "subclassed again"), 1);
  desk.Enter("/two");
  EXPECT_EQ(desk.Sent(), kReplyTwo);
  desk.Enter("/auto on");
  desk.Enter("plain");
  EXPECT_EQ(desk.Sent(), FadedLine(desk.App().Swatches(), "plain"));
  EXPECT_EQ(desk.desktop.client.KeysToGoneBoxes(), 0);
}

// An old and a new program of ours on one box, each with its own
// controller window and process: the newer is served first, so its
// colours fade the line and its handler answers the command; the old one,
// killed, is served nothing more, and started again it is watched anew.
TEST(EnginePaths, AnOldAndANewProgramOnOneBox) {
  Desk desk;
  Ours& old = desk.First();
  desk.Enter("/auto on");
  old.app.RandomColours();
  Ours& young = desk.Start(desk.desktop.StartProgram());
  ASSERT_NE(young.program.ControllerWindow(), old.program.ControllerWindow());
  ASSERT_NE(young.program.Process(), old.program.Process());
  old.program.Stop();
  desk.Enter("/auto on");
  EXPECT_EQ(desk.Sent(), sim::Utf8ToCp1252(ui::ReplyLine("auto vulse on")));
  EXPECT_EQ(desk.Enter("plain"), (Events{"enter", "faded in place", "left alone", "box had the Enter",
                                        "faded posted"}));
  EXPECT_EQ(desk.Sent(), FadedLine(young.app.Swatches(), "plain"));
  old.program.End();
  EXPECT_EQ(desk.Enter("plain"), (Events{"enter", "owner gone", "faded in place", "box had the Enter",
                                        "faded posted"}));
  Ours& again = desk.Start(desk.desktop.StartProgram());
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
  desk.App().SubClass1().FadesInPlace(older);  // reaches the client late
  desk.App().SubClass1().FadesInPlace(newer);  // reaches it first
  desk.Enter("plain");
  EXPECT_EQ(desk.Sent(), FadedLine(newer, "plain"));
}

// Until our program has said what it wants of a box, every Enter there is
// reported to it, commands and all; where its auto-fade is on, its own
// handler fades the line, in its own swatches.
TEST(EnginePaths, UntilOurProgramHasSaidEveryEnterIsReported) {
  Desk desk({.lateTells = 1000});  // the client takes none of its words in time
  desk.App().RandomColours();
  const Events reported = {"enter", "state untrusted", "report", "taken", "done", "box had the Enter"};
  const Events answered = {"enter", "state untrusted", "report", "taken", "write", "write", "done",
                           "box had the Enter"};
  const struct {
    const char* line;
    Events events;
    std::string sent;
  } cases[] = {
      {"hello", reported, "hello"},
      {"/two", answered, kReplyTwo},
      {"/auto on", answered, sim::Utf8ToCp1252(ui::ReplyLine("auto vulse on"))},
      {"hello", answered, FadedLine(desk.App().Swatches(), "hello")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desk.Enter(c.line), c.events) << c.line;
    EXPECT_EQ(desk.Sent(), c.sent) << c.line;
  }
}

// A line faded in place, then another watcher's report during which the
// room closes: the program that faded it hears nothing of a box that is
// gone.
TEST(EnginePaths, NoWordOfALineFadedInABoxThatIsGone) {
  Desk desk;
  sim::SimProgram& untold = desk.desktop.StartProgram();
  untold.lateTells = 1000;  // the client takes none of its words in time
  desk.Start(untold);
  Ours& fader = desk.Start(desk.desktop.StartProgram());
  desk.Enter("/auto on");
  ASSERT_EQ(fader.app.SubClass1().Target(), desk.Box());
  desk.Script({}, {{0, [&desk] { desk.desktop.client.CloseDocument("lobby"); }}});
  EXPECT_EQ(desk.Enter("hello"), (Events{"enter", "faded in place", "state untrusted", "report", "taken", "done",
                                        "box gone"}));
}

// With auto-fade on, a command is reported whatever the client could read
// of the box: longer than the client fades, or unreadable there.
TEST(EnginePaths, WithAutoFadeOnACommandIsAnsweredThatTheClientCannotRead) {
  Desk desk;
  desk.Enter("/auto on");
  const std::string name(1100, 'n');
  desk.Enter("/save " + name);
  EXPECT_EQ(desk.Sent(), sim::Utf8ToCp1252(ui::ReplyLine("custom vulse saved: " + name))) << "longer than 1024";
  desk.desktop.client.failedReads = 1;
  EXPECT_EQ(desk.Enter("/two"), (Events{"enter", "report", "taken", "write", "write", "done", "box had the Enter"}));
  EXPECT_EQ(desk.Sent(), kReplyTwo) << "unreadable";
}

// Two programs of ours on the box: the newer takes the report and is
// killed while its handlers run; the client gives it up at once, though the
// older one lives on and keeps sending it words.
TEST(EnginePaths, AProgramKilledDuringItsReportIsGivenUpBesideAnother) {
  Desk desk;
  Ours& older = desk.First();
  Ours& newer = desk.Start(desk.desktop.StartProgram());
  // The newer claims and answers, then its handlers hang until it is killed
  // at 1000 ms; the older takes its turn at once.
  int newerSteps = 0;
  const std::int64_t start = desk.desktop.clock.Micros();
  desk.desktop.meanwhile = [&](const sim::Pause& pause) {
    const std::int64_t killAt = start + 1'000'000;
    if (pause.program == &newer.program) {
      if (newerSteps < 2 && newer.program.Step()) return void(++newerSteps);
      if (desk.desktop.clock.Micros() >= killAt) return newer.program.End();
      // Meanwhile the older program goes on with its words to the client.
      older.app.RandomColours();
      return desk.desktop.clock.Pass(std::min(pause.deadline, killAt));
    }
    if (!pause.program->Step()) desk.desktop.clock.Pass(pause.deadline);
  };
  double givenUpAt = -1;
  desk.desktop.client.trace = [&](const std::string& event) {
    desk.events.push_back(event);
    if (event == "given up" && givenUpAt < 0) givenUpAt = desk.NowMs();
  };
  const double typedAt = desk.NowMs();
  const Events events = desk.Enter("/two");
  ASSERT_GE(givenUpAt, 0) << ::testing::PrintToString(events);
  EXPECT_LE(givenUpAt - typedAt, 1000 + kPollMs);
  EXPECT_EQ(desk.Sent(), kReplyTwo) << "the older answers";
}

// A word of ours the client did not take in time is told again at our
// next look: from then on the client needs no report of an ordinary line,
// and a line goes at once while our program is stopped.
TEST(EnginePaths, AWordTheClientDidNotTakeIsToldAgain) {
  Desk desk({.lateTells = 2});  // the first word, and the one right after it
  desk.desktop.Wait(11);
  desk.First().program.Stop();
  EXPECT_EQ(desk.Enter("plain"), (Events{"enter", "box had the Enter"}));
  EXPECT_EQ(desk.held, 0);
}

// A line typed in the room's box while a mail window is in front: the
// auto-fade goes off, as it does where no room is found, until the next
// "/auto on"; a stranger's notice that a line was faded changes nothing.
TEST(EnginePaths, WithNoRoomOnTopAutoFadeGoesOff) {
  Desk desk;
  desk.Enter("/auto on");
  const platform::Hwnd box = desk.Box();
  desk.desktop.client.OpenDocument("mail", {platform::client_class::kRichText});
  for (const std::uint64_t guess : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{box}, ~std::uint64_t{0}}) {
    desk.desktop.strangers.PostsFaded(desk.desktop.FirstProgram(), guess);
  }
  desk.desktop.DoEvents();
  EXPECT_EQ(desk.App().SubClass1().Target(), box) << "a stranger's notice";
  desk.desktop.windows.SetText(box, "in the room");
  desk.desktop.FirstProgram().SendMessageA(box, platform::kWmChar, ascii::kEnterChar, 0);
  desk.desktop.DoEvents();
  EXPECT_EQ(desk.App().SubClass1().Target(), 0U);
  desk.desktop.client.BringDocumentToTop("lobby");
  desk.Enter("as typed");
  EXPECT_EQ(desk.Sent(), "as typed");
}

// "/auto off" whose word of what our program wants reaches the client
// late: the next line goes as typed all the same.
TEST(EnginePaths, AfterAutoOffLinesGoAsTypedThoughTheWordCameLate) {
  Desk desk;
  desk.Enter("/auto on");
  desk.First().program.lateTells = 1;
  desk.Enter("/auto off");
  desk.Enter("plain");
  EXPECT_EQ(desk.Sent(), "plain");
}

// Our program's controller window gone (whatever took it), and a window of a
// stranger's with its handle: the client sends that window nothing, and our
// program's next look makes a new controller window, watched as before.
TEST(EnginePaths, AStrangerWithOurOldControllerHandleHearsNothing) {
  Desk desk;
  desk.Enter("/auto on");
  sim::SimProgram& program = desk.First().program;
  const platform::Hwnd old = program.ControllerWindow();
  program.CloseControllerWindow();
  desk.desktop.windows.ReuseHandle(old);
  ASSERT_EQ(desk.desktop.strangers.Window(sim::kControllerClass), old);
  EXPECT_EQ(desk.Enter("/two"), (Events{"enter", "left alone", "controller gone", "box had the Enter"}));
  EXPECT_EQ(desk.Sent(), "/two");
  EXPECT_EQ(desk.held, 0);
  desk.Enter("plain");
  EXPECT_EQ(desk.desktop.strangers.reached, 0);
  desk.desktop.Wait(11);
  EXPECT_NE(program.ControllerWindow(), old);
  desk.Enter("/two");
  EXPECT_EQ(desk.Sent(), kReplyTwo);
}

// A stranger asks the client to watch the box for our program while ours
// is stopped: the first request holds the client for the confirm, the
// others not at all, nor does an ordinary line; running again, our program
// answers what it was late for and is served as before.
TEST(EnginePaths, AStrangersWatchesForOurStoppedProgramCostOneWait) {
  Desk desk;
  desk.Enter("/auto on");
  sim::SimProgram& program = desk.First().program;
  program.Stop();
  std::vector<double> held;
  for (int i = 0; i < 6; ++i) {
    const double start = desk.NowMs();
    desk.desktop.strangers.Watch(desk.Box(), program.ControllerWindow(), 0x5EED + i);
    held.push_back(desk.NowMs() - start);
  }
  EXPECT_EQ(held, (std::vector<double>{2000, 0, 0, 0, 0, 0}));
  desk.Enter("plain");
  EXPECT_EQ(desk.held, 0);
  EXPECT_TRUE(cases::Faded(desk.Sent()));
  program.Continue();
  desk.desktop.DoEvents();
  EXPECT_EQ(program.thawsHeard, 1);
  EXPECT_EQ(desk.Enter("/two"), (Events{"enter", "left alone", "report", "taken", "write", "write", "done",
                                       "box had the Enter"}));
}

// While the client waits for our program to take a report, it asks that
// program nothing else, and the user's Enter waits no longer than the take:
// a stranger's watch in its name is refused at once; an Enter a stranger
// sends the box meanwhile is not reported and sends the line as typed, as
// a stranger's Enter would without us, and our handlers then find the box
// empty.
TEST(EnginePaths, WhileTheClientWaitsOnOurProgramItAsksItNothingElse) {
  const struct {
    bool sendsEnter;
    Events stranger, afterTaken;
    std::string sent;
  } cases[] = {
      {false, {"watch refused: asked already"}, {"write", "write", "done", "box had the Enter"}, kReplyTwo},
      {true, {"enter", "not reported: asked already", "box had the Enter"}, {"done", "box had the Enter"}, "/two"},
  };
  for (const auto& c : cases) {
    Desk desk;
    sim::SimProgram& program = desk.First().program;
    Events stranger;
    desk.Script({1500}, {{100, [&] {
                            const std::size_t before = desk.events.size();
                            if (c.sendsEnter) {
                              desk.desktop.client.Serve(desk.Box(), platform::kWmChar, ascii::kEnterChar, 0);
                            } else {
                              desk.desktop.strangers.Watch(desk.Box(), program.ControllerWindow(), 0x5EED);
                            }
                            stranger.assign(desk.events.begin() + static_cast<std::ptrdiff_t>(before),
                                            desk.events.end());
                          }}});
    Events expected = {"enter", "report"};
    expected.insert(expected.end(), c.stranger.begin(), c.stranger.end());
    expected.push_back("taken");
    expected.insert(expected.end(), c.afterTaken.begin(), c.afterTaken.end());
    EXPECT_EQ(desk.Enter("/two"), expected) << c.sendsEnter;
    EXPECT_EQ(stranger, c.stranger);
    EXPECT_EQ(desk.held, 1500) << c.sendsEnter;
    EXPECT_EQ(desk.Sent(), c.sent) << c.sendsEnter;
  }
}

// With auto-fade on, the command hook follows the user into another room,
// and another add-on cuts our subclass out of the first room's box; back in
// the first room, the command hook finds the box unwatched, though the
// auto-fade hook was there all along, and has it watched again.
TEST(EnginePaths, AHookThatComesToABoxAsksWhetherItIsStillWatched) {
  Desk desk;
  desk.Enter("/auto on");
  const platform::Hwnd lobby = desk.Box();
  desk.desktop.client.OpenRoom("games");
  desk.desktop.Wait(11);
  ASSERT_NE(desk.App().SubClass2().Target(), lobby);
  desk.desktop.client.AddOnPutsBackWhatItFound(lobby);
  desk.desktop.client.CloseDocument("games");
  desk.desktop.Wait(11);
  ASSERT_EQ(desk.App().SubClass2().Target(), lobby);
  desk.Enter("/two");
  EXPECT_EQ(desk.Sent(), kReplyTwo);
}

}  // namespace
}  // namespace vulser
