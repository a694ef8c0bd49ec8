// Our engine inside the chat client, on the in-memory desktop, with the
// toolbar's real handlers: the events of each Enter against the table that
// the Wine build plays too, our program stopped, killed or unreadable, and
// what other programs' requests can do. Every move of all of it, seeded:
// engine_schedule_test.cpp.
#include "memory-desktop/desk.h"
#include "shared/enter_cases.h"

#include <gtest/gtest.h>

namespace vulser {
namespace {

using desk::Desk;
using Events = desk::Events;

TEST(InClient, EachEnterAsTheTableSays) {
  Desk c;
  for (const auto& enter : cases::EnterCases()) EXPECT_EQ(c.Type(enter.typed), enter.events) << enter.what;
  c.desktop.FirstProgram().End();
  EXPECT_EQ(c.Type(cases::kOwnerGone.typed), cases::kOwnerGone.events) << cases::kOwnerGone.what;
  EXPECT_EQ(c.Sent(), "after");
}

// Our handlers may run in either order on a report: the room gets the same.
TEST(InClient, EitherHookOrderSendsTheSameLines) {
  std::vector<std::vector<std::string>> sent;
  for (const char* first : {"SubClass1", "SubClass2"}) {
    Desk c;
    c.desktop.FirstProgram().Hooks().PutFirst(std::string(first) == "SubClass1" ? c.App().SubClass1() : c.App().SubClass2());
    for (const auto& enter : cases::EnterCases()) c.Type(enter.typed);
    sent.push_back(c.desktop.client.Received());
  }
  EXPECT_EQ(sent[0], sent[1]);
}

TEST(InClient, AStoppedProgramCostsTheClientOneWaitThenNone) {
  Desk c;
  c.Type("/auto on\r");
  c.desktop.FirstProgram().Stop();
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
    EXPECT_EQ(c.Type(step.typed), step.events) << step.typed;
    EXPECT_LE((c.desktop.Now() - before) * 1000, step.atMostMs + 1) << step.typed;
    EXPECT_NE(c.Sent().find(step.typed[0] == '/' ? "/two" : "<Font Color="), std::string::npos) << "sent at once";
    before = c.desktop.Now();
  }
  c.desktop.FirstProgram().Continue();
  c.desktop.DoEvents();
  EXPECT_EQ(c.Type("/two\r"),
            (Events{"enter", "left alone", "report", "taken", "write", "write", "done",
                                      "box had the Enter"}));
  EXPECT_NE(c.Sent().find("2 color vulse"), std::string::npos);
}

// What the client believes of our program comes only with the secret it
// gave our program: a stranger's word (auto-fade on, in red) changes nothing.
TEST(InClient, OnlyOurProgramSaysWhatItWantsOfABox) {
  Desk c;
  enter::BoxState red{enter::kFadeInPlace, {}};
  red.swatches.fill({255, 0, 0});
  for (const enter::Secret guess : {enter::Secret{}, enter::Secret{1, 2}, enter::Secret{~0ULL, ~0ULL}}) {
    EXPECT_FALSE(c.desktop.strangers.Tell(c.Box(), c.desktop.FirstProgram().ControllerWindow(), guess, red));
  }
  EXPECT_EQ(c.Type("plain\r"), (Events{"enter", "box had the Enter"}));
  EXPECT_EQ(c.Sent(), "plain") << "auto-fade is off";
}

// The box's last message, sent by a stranger to a box that lives on: our
// hooks there go on as before, and our program's next look finds them so.
TEST(InClient, ABoxEndsOnlyWhenItIsGone) {
  Desk c;
  c.Type("/auto on\r");
  c.desktop.client.SendLastMessage(c.Box());
  c.Type("plain\r");
  EXPECT_TRUE(cases::Faded(c.Sent())) << "still faded: " << c.Sent();
  c.desktop.Wait(10);
  EXPECT_EQ(c.Type("/two\r"),
            (Events{"enter", "left alone", "report", "taken", "write", "write", "done",
                                      "box had the Enter"}))
      << "not subclassed again";
}

TEST(InClient, OtherProgramsRequestsChangeNothing) {
  Desk c;
  const platform::Hwnd ours = c.desktop.FirstProgram().ControllerWindow();
  // An unwatch needs the number of our watch, which nobody else knows.
  for (std::uint32_t guess : {0U, 1U, 2U, 0xFFFFFFFFU, 2654435761U}) c.desktop.strangers.Unwatch(c.Box(), ours, guess);
  // Nobody can watch a box in a program's name but that program: not ours,
  // with a number of the stranger's own to unwatch with, nor another window
  // of the client.
  const platform::Hwnd display = c.desktop.client.DisplayOf(c.desktop.client.TopChatRoom());
  EXPECT_FALSE(c.desktop.strangers.Watch(c.Box(), ours, 0x5EED));
  c.desktop.strangers.Unwatch(c.Box(), ours, 0x5EED);
  EXPECT_FALSE(c.desktop.strangers.Watch(display, ours, 0x5EED));
  EXPECT_FALSE(c.desktop.strangers.Watch(c.Box(), display, 1));
  EXPECT_FALSE(c.desktop.strangers.Watch(display, display, 1));
  // Claims, ends, writes and message boxes need the token of a report the
  // client waits on.
  const auto guesses = [&c] {
    int taken = 0;
    for (std::uint64_t token = 0; token < 2000; ++token) {
      for (const std::uint64_t guess : {token, std::uint64_t{token * 0x9E3779B97F4A7C15ULL}}) {
        taken += c.desktop.strangers.Claim(guess);
        taken += c.desktop.strangers.Write(guess, c.Box(), "stranger");
        taken += c.desktop.strangers.ShowMessage(guess);
      }
    }
    return taken;
  };
  EXPECT_EQ(guesses(), 0) << "no report pending";
  int duringReport = -1;
  c.First().toolkit.whileMessageShown = [&] { duringReport = guesses(); };
  c.Type("/help\r");
  EXPECT_EQ(duringReport, 0) << "while a report is pending";
  EXPECT_EQ(c.desktop.windows.Text(c.Box()), "");
  // A report our engine in the client did not send runs no handler.
  c.desktop.windows.SetText(c.Box(), "/auto on");
  for (const std::uint64_t token : {0ULL, 1ULL, 0x5EEDULL}) {
    EXPECT_FALSE(c.desktop.strangers.Report(c.desktop.FirstProgram(), c.Box(), token));
  }
  c.desktop.windows.SetText(c.Box(), "");
  EXPECT_EQ(c.App().SubClass1().Target(), 0U) << "auto-fade stays off";
  c.Type("/two\r");
  EXPECT_NE(c.Sent().find("2 color vulse"), std::string::npos) << "the command hook still answers: " << c.Sent();
}

TEST(InClient, AnEnterWhoseRoomClosedMeanwhileGoesNoFurther) {
  Desk c;
  const std::size_t lines = c.desktop.client.Received().size();
  c.First().toolkit.whileMessageShown = [&c] { c.desktop.client.CloseDocument("lobby"); };
  const auto events = c.Type("/help\r");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "box gone");
  EXPECT_EQ(c.desktop.client.Received().size(), lines);
  c.desktop.client.OpenRoom("games");
  c.desktop.Wait(10);
  c.Type("/two\r");
  EXPECT_NE(c.Sent().find("2 color vulse"), std::string::npos) << "the next room is served";
}

// Another add-on that subclassed each room's box before us puts back what
// it found while ours sits above it: our program notices at its next
// look for the room and is served again there, auto-fade and commands
// alike; and the records of boxes that closed without our subclass hearing
// of it never fill the client's table.
TEST(InClient, AnAddOnThatPutsBackWhatItFoundLeavesUsOutOnlyUntilTheNextLook) {
  Desk c;
  c.Type("/auto on\r");
  c.desktop.client.AddOnPutsBackWhatItFound(c.Box());
  c.Type("plain\r");
  EXPECT_EQ(c.Sent(), "plain") << "cut out: the line goes as typed";
  c.desktop.Wait(10);
  c.Type("plain\r");
  EXPECT_TRUE(cases::Faded(c.Sent())) << "faded again: " << c.Sent();
  c.Type("/two\r");
  EXPECT_NE(c.Sent().find("2 color vulse"), std::string::npos) << c.Sent();

  // Each room closes while the add-on has put back what it found.
  c.desktop.client.AddOnPutsBackWhatItFound(c.Box());
  c.desktop.client.CloseDocument("lobby");
  for (int room = 0; room < 70; ++room) {
    const std::string name = "room " + std::to_string(room);
    const platform::Hwnd box = c.desktop.client.RoomBoxOf(c.desktop.client.OpenRoom(name));
    c.desktop.Wait(10);
    c.Type("/three\r");
    ASSERT_NE(c.Sent().find("3 color vulse"), std::string::npos) << name << ": " << c.Sent();
    c.desktop.client.AddOnPutsBackWhatItFound(box);
    c.desktop.client.CloseDocument(name);
  }
}

}  // namespace
}  // namespace vulser
