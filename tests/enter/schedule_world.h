// Runs of the chat client's thread, our programs and strangers on the
// in-memory desktop, in which one seed decides every move: at the top (the
// user types, rooms open and close, our programs stop, go on, die and start
// again, strangers send requests, the window system fails a call) and at
// every wait of the client's thread on one of our programs (that program
// takes its next step, time passes, or something else happens meanwhile).
// The same seed replays the same run.
//
// After every move the run checks what must always hold, and the first
// break ends it: no line lost or sent twice; no line faded in colours our
// programs did not tell the client; the client never held past the limits
// below; no key for a box that is gone; and, whenever every fault has
// healed, the commands and the auto-fade work again.
#pragma once

#include "fade/auto_fade.h"
#include "memory-desktop/desk.h"
#include "shared/limits.h"
#include "sim/cp1252.h"
#include "text/ascii.h"
#include "ui/announcement.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vulser::schedule {

using platform::Hwnd;
using Pause = sim::Pause;
using WaitKind = sim::WaitKind;

using desk::Desk;
using desk::FadedLine;
using desk::Ours;
using limits::kConfirmLimitMs;
using limits::kHungAfterMs;
using limits::kLongestFaded;
using limits::kPollMs;
using limits::kReportLimitMs;
using limits::kTakeLimitMs;

class World {
 public:
  explicit World(std::uint32_t seed) : seed_(seed), random_(seed) {
    desktop_.client.trace = [this](const std::string& event) { OnTrace(event); };
    desktop_.waited = [this](const sim::Waited& w) { OnWaited(w); };
    desktop_.meanwhile = [this](const Pause& pause) { Meanwhile(pause); };
    Start(desktop_.FirstProgram());
  }
  // Its callbacks go before what they use.
  ~World() {
    desktop_.meanwhile = nullptr;
    desktop_.waited = nullptr;
    desktop_.client.trace = nullptr;
    desk_.ours.clear();
  }

  // Top-level moves, each followed by the checks, every 40th a healing;
  // at the end everything heals and is checked once more.
  void Run(int steps) {
    for (step_ = 1; step_ <= steps && failure_.empty(); ++step_) {
      moves_ = 0;
      if (step_ % 40 == 0) {
        Heal();
      } else {
        Move();
      }
      if (failure_.empty() && desktop_.client.KeysToGoneBoxes() != 0) Fail("a key reached a box that was gone");
      if (failure_.empty() && desktop_.client.Spins() != 0) Fail("the client's thread spun on a program that ended");
      if (failure_.empty() && desktop_.strangers.reached != 0) Fail("the client sent a stranger's window something");
      for (const auto& o : desk_.ours) {
        if (failure_.empty() && o->program.lateClaimsGranted != 0) Fail("a claim was granted after the client gave up");
      }
    }
    if (failure_.empty()) Heal();
  }
  const std::string& failure() const { return failure_; }

  // Counts of what happened, summed over runs to show that the seeds
  // reach every path.
  std::map<std::string, int> seen;

 private:
  struct Report {
    double taken = -1, shown = -1, closed = -1;
    double before = 0, after = 0;  // nested Enters' holds, before and after the message box
    bool open = false;
  };
  struct Frame {
    double start = 0;
    double takes = 0;
    std::vector<Report> reports;
  };

  std::uint32_t Pick(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(random_() % n); }
  bool Chance(int percent) { return Pick(100) < static_cast<std::uint32_t>(percent); }
  double NowMs() const { return desk_.NowMs(); }

  void Fail(const std::string& what) {
    if (!failure_.empty()) return;
    char head[96];
    std::snprintf(head, sizeof head, "seed %u, step %d: ", seed_, step_);
    failure_ = head + what + "\n  last events:";
    for (const std::string& e : recent_) failure_ += "\n    " + e;
  }
  void Note(const std::string& what) {
    char line[64];
    std::snprintf(line, sizeof line, "%10.1f ", NowMs());
    recent_.push_back(line + what);
    if (recent_.size() > 60) recent_.erase(recent_.begin());
  }

  // ------------------------------------------------------------ our programs

  Ours& Start(sim::SimProgram& program) {
    Note("program " + std::to_string(program.Process()) + " starts");
    return desk_.Start(program, [this](Ours& o) {
      o.program.onTell = [this](Hwnd box, std::uint64_t, const enter::BoxState& state, bool) {
        if ((state.wants & enter::kFadeInPlace) == 0) return;
        auto& told = told_[box];
        if (std::find(told.begin(), told.end(), state.swatches) == told.end()) told.push_back(state.swatches);
      };
      o.toolkit.whileMessageShown = [this, &o] { Reading(o); };
    });
  }
  std::vector<Ours*> Live() {
    std::vector<Ours*> live;
    for (const auto& o : desk_.ours) {
      if (o->Live()) live.push_back(o.get());
    }
    return live;
  }
  Ours* AnyLive() {
    const auto live = Live();
    return live.empty() ? nullptr : live[Pick(static_cast<std::uint32_t>(live.size()))];
  }
  void StopOne(sim::SimProgram& p) {
    if (!p.Running()) return;
    p.Stop();
    stoppedAt_[p.Process()] = NowMs();
    Note("program " + std::to_string(p.Process()) + " stopped");
  }
  void ContinueOne(sim::SimProgram& p) {
    if (p.state() != sim::SimProgram::State::kStopped) return;
    p.Continue();
    stoppedAt_.erase(p.Process());
    Note("program " + std::to_string(p.Process()) + " goes on");
  }
  void Kill(sim::SimProgram& p) {
    if (p.Ended()) return;
    p.End();
    stoppedAt_.erase(p.Process());
    ++seen["program killed"];
    Note("program " + std::to_string(p.Process()) + " killed");
  }

  // ------------------------------------------------------------ the client's waits

  void OnTrace(const std::string& event) {
    const double now = NowMs();
    Note(event);
    ++seen[event];
    events_.push_back(event);
    // Right after the wait that ran out: frozen until it thaws.
    if (event == "not taken: frozen" || event == "not confirmed: frozen" || event == "given up: frozen") {
      frozenAt_[lastWaited_] = {NowMs(), ThawsHeard(lastWaited_)};
    }
    if (event == "enter") {
      frames_.push_back({now, 0, {}});
      lastGone_ = false;
      return;
    }
    if (event == "faded posted" && lastGone_) return Fail("our program was told of a line faded in a box that is gone");
    if (frames_.empty()) return;
    Frame& f = frames_.back();
    Report* open = nullptr;
    for (Report& r : f.reports) {
      if (r.open) open = &r;
    }
    if (event == "report") {
      f.reports.push_back({});
    } else if (event == "taken" && !f.reports.empty()) {
      f.reports.back().taken = now;
      f.reports.back().open = true;
    } else if (event == "message box shown" && open != nullptr) {
      open->shown = now;
    } else if (event == "message box closed" && open != nullptr) {
      open->closed = now;
    } else if ((event == "done" || event == "given up") && open != nullptr) {
      open->open = false;
      // However long the user reads the message box, and whatever an Enter
      // nested meanwhile took, the handlers get the limit, plus the one
      // look at the program that notices it.
      const double slack = kPollMs + 1;
      if (open->shown < 0) {
        if (now - open->taken - open->before > kReportLimitMs + slack) {
          Fail("the client waited " + std::to_string(now - open->taken - open->before) + " ms on handlers");
        }
      } else if (open->shown - open->taken - open->before > kReportLimitMs + slack ||
                 now - open->closed - open->after > kReportLimitMs + slack) {
        Fail("the client waited past the limit on handlers that showed a message box");
      }
    } else if (event == "box had the Enter" || event == "box gone") {
      const double hold = now - f.start;
      frames_.pop_back();
      lastGone_ = event == "box gone";
      if (frames_.empty()) return;
      for (Report& r : frames_.back().reports) {
        if (r.open) (r.shown < 0 ? r.before : r.after) += hold;
      }
    }
  }

  int ThawsHeard(std::uint32_t process) const {
    for (const auto& o : desk_.ours) {
      if (o->program.Process() == process) return o->program.thawsHeard;
    }
    return 0;
  }

  void OnWaited(const sim::Waited& w) {
    lastWaited_ = w.process;
    if (w.kind == WaitKind::kConfirm) {
      ++seen["confirm"];
      const double own = w.tookMs - w.nestedMs;
      if (own > kConfirmLimitMs + 1) Fail("a confirm held the client " + std::to_string(own) + " ms");
    }
    // A program that let a wait run out costs the client none after that,
    // until it has answered what it was late for.
    const auto frozen = frozenAt_.find(w.process);
    if (frozen != frozenAt_.end() && w.kind != WaitKind::kHandlers && NowMs() - w.tookMs >= frozen->second.at) {
      if (ThawsHeard(w.process) == frozen->second.thaws) {
        Fail("the client waited again on program " + std::to_string(w.process) + ", frozen");
      }
      frozenAt_.erase(frozen);
    }
    if (w.kind != WaitKind::kReport) return;
    // A program that took no message for so long that Windows calls it
    // hung is not waited on at all.
    const auto stopped = stoppedAt_.find(w.process);
    if (stopped != stoppedAt_.end() && NowMs() - w.tookMs - stopped->second >= kHungAfterMs + 1 && w.tookMs > 0) {
      Fail("a program hung before the report held the client " + std::to_string(w.tookMs) + " ms");
    }
    if (frames_.empty()) return;
    // A wait within it is judged on its own (a watch of another program of
    // ours the client served meanwhile).
    frames_.back().takes += w.tookMs - w.nestedMs;
    if (frames_.back().takes > kTakeLimitMs + 1) {
      Fail("taking the reports of one Enter held the client " + std::to_string(frames_.back().takes) + " ms");
    }
  }

  void PassUpTo(std::int64_t deadline) {
    const std::int64_t left = deadline - desktop_.clock.Micros();
    if (left <= 0) return;
    const std::int64_t some = std::int64_t{1 + Pick(Chance(50) ? 60 : 1500)} * 1000;
    desktop_.clock.Pass(desktop_.clock.Micros() + std::min(left, Chance(30) ? left : some));
  }

  // One move while the client's thread waits on the program.
  void Meanwhile(const Pause& pause) {
    sim::SimProgram& p = *pause.program;
    if (++moves_ > 100000) {
      Fail("the client's thread never got free");
      return desktop_.clock.Pass(pause.deadline);
    }
    if (healing_) {
      if (!p.Step()) desktop_.clock.Pass(pause.deadline);
      return;
    }
    const std::uint32_t roll = Pick(100);
    if (roll < 55) {
      if (p.Step()) return;
    } else if (roll < 88) {
      // fall through: time passes
    } else {
      return Fault(pause);
    }
    PassUpTo(pause.deadline);
  }

  // What else may happen while the client's thread waits: the program waited
  // on or another is stopped, goes on, dies or closes its controller
  // window; the room closes; another program of ours takes a step or looks
  // for the room; strangers; another add-on puts back what it found.
  void Fault(const Pause& pause) {
    sim::SimProgram& p = *pause.program;
    Ours* other = AnyLive();
    switch (Pick(10)) {
      case 0:
        return StopOne(p);
      case 1:
        return ContinueOne(p);
      case 2:
        if (Chance(30)) Kill(p);
        return;
      case 3:
        if (Chance(20)) {
          lastClosedController_ = p.ControllerWindow();
          p.CloseControllerWindow();
          ++seen["controller window closed"];
          Note("program " + std::to_string(p.Process()) + " closes its controller window");
        }
        return;
      case 4:
        if (Chance(40)) CloseRoom(typingRoom_);
        return;
      case 5:
        return Stranger();
      case 6:
        if (other != nullptr) other->program.Step();
        return;
      case 7:
        if (other != nullptr && other->program.Running()) {
          desktop_.RunTimersOf(other->program);
          other->Look();
        }
        return;
      case 8:
        if (other != nullptr) ContinueOne(other->program);
        return;
      default:
        if (Chance(30)) desktop_.client.AddOnPutsBackWhatItFound(typingBox_);
        return;
    }
  }

  // The user reads the message box that the program's handlers asked for.
  void Reading(Ours& o) {
    if (healing_) return;
    ++seen["message box read"];
    for (int n = Pick(3); n > 0; --n) {
      switch (Pick(8)) {
        case 0:
          CloseRoom(typingRoom_);
          break;
        case 1:
        case 2:
          StopOne(o.program);
          break;
        case 3:
          if (Chance(30)) Kill(o.program);
          break;
        case 4:
          Stranger();
          break;
        default:
          break;
      }
    }
    desktop_.clock.Pass(desktop_.clock.Micros() + std::int64_t{Pick(9000)} * 1000);
  }

  // ------------------------------------------------------------ top-level moves

  void Move() {
    const std::uint32_t roll = Pick(100);
    Ours* some = AnyLive();
    if (roll < 50) {
      static const char* const kLines[] = {"hello",    "/auto on", "/auto off", "/two",   "/five",    "/rnd",
                                           "/help",    "/nest",    "/nest",     "",       " /x",      "/save s",
                                           "/load s",  "/clear",   "caf\xE9 & <3", "<font color=#000000>x"};
      const std::uint32_t pick = Pick(std::size(kLines) + 3);
      if (pick < std::size(kLines)) return TypeLine(kLines[pick], false);
      return TypeLine(std::string(kLongestFaded - 1 + (pick - std::size(kLines)), 'a' + Pick(26)), true);
    }
    if (roll < 55) return OpenRoom();
    if (roll < 58) return CloseRoom(Pick(2) ? "lobby" : "games");
    if (roll < 62) {
      if (some != nullptr) StopOne(some->program);
      return;
    }
    if (roll < 67) {
      if (some != nullptr) ContinueOne(some->program);
      return;
    }
    if (roll < 69) {
      if (some != nullptr) Kill(some->program);
      return;
    }
    if (roll < 72) {
      if (Live().size() >= 3) return;
      // The window system may give the new controller window the handle of
      // one that a leaving program of ours closed.
      for (Ours* o : Live()) {
        if (!desktop_.windows.IsWindow(o->program.ControllerWindow()) && Chance(50)) {
          desktop_.windows.ReuseHandle(o->program.ControllerWindow());
          ++seen["controller handle reused"];
          break;
        }
      }
      Start(desktop_.StartProgram());
      return;
    }
    if (roll < 82) {
      const int seconds = static_cast<int>(Pick(13));
      Note("wait " + std::to_string(seconds) + " s");
      desktop_.Wait(seconds);
      for (Ours* o : Live()) o->Look();
      return;
    }
    if (roll < 88) return Stranger();
    if (roll < 90) {
      Note("an add-on puts back what it found");
      desktop_.client.AddOnPutsBackWhatItFound(desk_.Box());
      return;
    }
    // A call of the window system in the client fails, or our program's
    // channel to the client loses a word.
    const std::uint32_t fault = Pick(7);
    Note("fault " + std::to_string(fault));
    switch (fault) {
      case 6:
        desktop_.client.failedOpens = 1;
        break;
      case 0:
        desktop_.client.failedDraws = 1;
        break;
      case 1:
        desktop_.client.failedReads = 1;
        break;
      case 2:
        desktop_.client.failedBlocks = 1;
        break;
      case 3:
        desktop_.client.failedSubclasses = 1;
        break;
      case 4:
        if (some != nullptr) some->program.lostClaims = 1;
        break;
      default:
        if (some != nullptr) some->program.lateTells = 1 + static_cast<int>(Pick(2));
        break;
    }
  }

  void OpenRoom() {
    const std::string name = Pick(2) ? "lobby" : "games";
    // The window system may give the new room's box the handle of a box
    // gone before: never while the client's thread waits, since only that
    // thread makes the client's windows.
    if (lastClosedBox_ != 0 && Chance(50)) {
      desktop_.windows.ReuseHandle(lastClosedBox_);
      ++seen["handle reused"];
    }
    desktop_.client.OpenRoom(name);
    lastClosedBox_ = 0;
    Note("room " + name + " opens");
  }

  void CloseRoom(const std::string& name) {
    const Hwnd doc = desktop_.client.Document(name);
    if (doc == 0) return;
    lastClosedBox_ = desktop_.client.RoomBoxOf(doc);
    desktop_.client.CloseDocument(name);
    ++seen["room closed"];
    Note("room " + name + " closes");
  }

  std::string NameOf(Hwnd doc) const {
    for (const char* name : {"lobby", "games"}) {
      if (desktop_.client.Document(name) == doc) return name;
    }
    return "";
  }

  void Stranger() {
    const Hwnd room = desktop_.client.TopChatRoom();
    const Hwnd box = desktop_.client.RoomBoxOf(room);
    Ours* o = AnyLive();
    const Hwnd ours = o != nullptr ? o->program.ControllerWindow() : 0;
    ++seen["stranger"];
    const std::uint32_t kind = Pick(10);
    Note("stranger " + std::to_string(kind));
    // Whatever it does, the boxes our programs watch stay watched for them,
    // and those they do not, unwatched, unless something else happened
    // while the client asked our program about it.
    const auto before = OurWatches();
    const int moves = moves_;
    StrangerActs(kind, room, box, ours);
    if (failure_.empty() && moves_ == moves && OurWatches() != before) {
      Fail("a stranger changed which boxes are watched for us");
    }
  }
  // Each live program of ours, with whether the box of each of its hooks
  // is watched for it.
  std::vector<std::pair<Hwnd, bool>> OurWatches() {
    std::vector<std::pair<Hwnd, bool>> watches;
    for (Ours* o : Live()) {
      const Hwnd controller = o->program.ControllerWindow();
      for (const Hwnd box : {o->app.SubClass1().Target(), o->app.SubClass2().Target()}) {
        watches.emplace_back(box, desktop_.client.WatchesFor(box, controller));
      }
    }
    return watches;
  }
  void StrangerActs(std::uint32_t kind, Hwnd room, Hwnd box, Hwnd ours) {
    switch (kind) {
      case 9:
        // A window of its own takes the handle of a controller window of
        // ours that is gone, where the window system gives it.
        if (lastClosedController_ != 0 && !desktop_.windows.IsWindow(lastClosedController_)) {
          desktop_.windows.ReuseHandle(lastClosedController_);
          if (desktop_.strangers.Window(sim::kControllerClass) == lastClosedController_) ++seen["stranger has our handle"];
          lastClosedController_ = 0;
        }
        return;
      case 8:
        return desktop_.strangers.PostsFaded(desktop_.FirstProgram(), Pick(2) ? random_() : 0);
      case 7:
        desktop_.strangers.AsksWatching(box, Pick(2) ? ours : room);
        return;
      case 0:
        return desktop_.strangers.Unwatch(box, ours, static_cast<std::uint32_t>(random_()));
      case 1: {
        const auto number = static_cast<std::uint32_t>(random_());
        desktop_.strangers.Watch(Pick(2) ? box : desktop_.client.DisplayOf(room), Pick(2) ? ours : box, number);
        return desktop_.strangers.Unwatch(box, ours, number);
      }
      case 2:
        desktop_.strangers.Write(random_(), box, "stranger");
        return;
      case 3:
        desktop_.strangers.ShowMessage(random_());
        return;
      case 4: {
        enter::BoxState red{enter::kFadeInPlace, {}};
        red.swatches.fill({255, 0, 0});
        desktop_.strangers.Tell(box, desktop_.FirstProgram().ControllerWindow(), {random_(), random_()}, red);
        desktop_.strangers.Claim(random_());
        return;
      }
      case 5:
        // A report made up for our first program, when the client waits on
        // nothing: the program's own thread takes it.
        if (sim::SimProgram& first = desktop_.FirstProgram(); first.Running() && !first.Busy()) {
          desktop_.strangers.Report(first, box, random_());
        }
        return;
      default:
        return desktop_.client.SendLastMessage(box);
    }
  }

  // The user types a line into the box of the room on top and presses
  // Enter; the longest lines are pasted.
  void TypeLine(const std::string& line, bool paste) {
    typingRoom_ = NameOf(desktop_.client.TopChatRoom());
    typingBox_ = desk_.Box();
    if (typingBox_ == 0) return;
    if (!desktop_.windows.Text(typingBox_).empty()) {
      return Fail("the box held \"" + desktop_.windows.Text(typingBox_) + "\" before the user typed");
    }
    Note("types \"" + line.substr(0, 20) + "\"");
    const std::size_t before = desktop_.client.Received().size();
    events_.clear();
    if (paste) {
      desktop_.windows.SetText(typingBox_, line);
      desktop_.FirstProgram().SendMessageA(typingBox_, platform::kWmChar, ascii::kEnterChar, 0);
    } else {
      for (const unsigned char c : line + "\r") {
        desktop_.FirstProgram().SendMessageA(typingBox_, platform::kWmChar, c, 0);
        desktop_.DoEvents();
      }
    }
    desktop_.DoEvents();
    const std::vector<std::string> sent(desktop_.client.Received().begin() + static_cast<std::ptrdiff_t>(before),
                                        desktop_.client.Received().end());
    const bool gone = !desktop_.windows.IsWindow(typingBox_);
    const auto has = [this](const char* e) { return std::find(events_.begin(), events_.end(), e) != events_.end(); };
    const std::string what = "\"" + line.substr(0, 24) + "\"";
    if (sent.size() > 1) return Fail(what + " was sent " + std::to_string(sent.size()) + " times");
    // The user has read the command list: the line is spent, whether our
    // program emptied the box or the client did when our program ended.
    if (line == "/help" && has("message box closed") && !sent.empty()) {
      return Fail("\"/help\" was sent after its message box");
    }
    if (sent.empty()) {
      const bool mayVanish =
          line.empty() || gone || (has("taken") && (line == "/help" || has("given up") || has("given up: frozen")));
      if (!mayVanish) Fail(what + " was lost");
      return;
    }
    if (!Allowed(line, sent[0])) Fail(what + " became \"" + sent[0].substr(0, 120) + "\"");
  }

  static std::optional<std::string> ReplyTo(const std::string& line) {
    static const std::map<std::string, std::string> kReplies = {
        {"/auto on", "auto vulse on"},    {"/auto off", "auto vulse off"},       {"/two", "2 color vulse"},
        {"/five", "5 color vulse"},       {"/rnd", "colors randomized"},         {"/clear", "chat cleared"},
        {"/save s", "custom vulse saved: s"}, {"/load s", "custom vulse loaded: s"}};
    const auto it = kReplies.find(line);
    if (it == kReplies.end()) return std::nullopt;
    return sim::Utf8ToCp1252(ui::ReplyLine(it->second));
  }

  // Faded over colours one of our programs told the client for this box,
  // or over a live program's own, which its auto-fade uses when the line
  // is reported to it instead.
  bool FadedAsTold(const std::string& got, const std::string& typed) {
    std::vector<autofade::Swatches> colours = told_[typingBox_];
    for (Ours* o : Live()) colours.push_back(o->app.Swatches());
    return std::any_of(colours.begin(), colours.end(),
                       [&](const autofade::Swatches& s) { return FadedLine(s, typed) == got; });
  }

  bool Allowed(const std::string& line, const std::string& got) {
    if (got == line) return true;
    if (const auto reply = ReplyTo(line); reply && got == *reply) return true;
    if (line == "/nest" && (got == "/two" || got == ReplyTo("/two"))) return true;
    return !autofade::LeavesAlone(sim::Cp1252ToUtf8(line)) && FadedAsTold(got, line);
  }

  // ------------------------------------------------------------ healing

  // Every fault heals: stopped programs go on, leaving ones end, one of
  // ours runs, a room is open, the window system fails nothing, and our
  // programs look for the room. Then the commands and the auto-fade work,
  // and nothing holds the client.
  void Heal() {
    healing_ = true;
    Note("heal");
    desktop_.client.failedDraws = desktop_.client.failedReads = desktop_.client.failedBlocks = desktop_.client.failedSubclasses = 0;
    desktop_.client.failedOpens = 0;
    for (Ours* o : Live()) {
      ContinueOne(o->program);
      o->program.lostClaims = o->program.lateTells = 0;
      if (!desktop_.windows.IsWindow(o->program.ControllerWindow())) Kill(o->program);
    }
    if (Live().empty()) Start(desktop_.StartProgram());
    if (desktop_.client.TopChatRoom() == 0) OpenRoom();
    desktop_.Wait(11);
    for (Ours* o : Live()) o->Look();
    const Hwnd box = desk_.Box();
    const auto expect = [&](const std::string& line, const std::function<bool(const std::string&)>& good) {
      if (!failure_.empty()) return;
      if (!desktop_.windows.Text(box).empty()) desktop_.windows.SetText(box, "");
      const double start = NowMs();
      TypeLine(line, false);
      const std::string got = desktop_.client.Received().empty() ? "" : desktop_.client.Received().back();
      if (!good(got)) Fail("healed, \"" + line + "\" became \"" + got.substr(0, 120) + "\"");
      if (NowMs() - start > 1) Fail("healed, \"" + line + "\" held the client");
    };
    expect("/two", [](const std::string& got) { return got == ReplyTo("/two"); });
    expect("/auto on", [](const std::string& got) { return got == ReplyTo("/auto on"); });
    // In the colours of a program of ours whose auto-fade is on here.
    expect("plain words", [&](const std::string& got) {
      for (Ours* o : Live()) {
        if (o->app.SubClass1().Target() == box && got == FadedLine(o->app.Swatches(), "plain words")) return true;
      }
      return false;
    });
    if (Chance(50)) expect("/auto off", [](const std::string& got) { return got == ReplyTo("/auto off"); });
    ++seen["healed"];
    healing_ = false;
  }

  std::uint32_t seed_;
  std::mt19937_64 random_;
  Desk desk_{{.room = true, .toolbar = false}};
  sim::SimDesktop& desktop_ = desk_.desktop;
  std::map<Hwnd, std::vector<autofade::Swatches>> told_;
  std::map<std::uint32_t, double> stoppedAt_;  // by process
  std::vector<Frame> frames_;
  std::vector<std::string> events_, recent_;
  bool lastGone_ = false;
  std::uint32_t lastWaited_ = 0;               // the process of the wait that ended last
  struct Freeze {
    double at;  // when it froze
    int thaws;  // how many of its thaws the client had heard then
  };
  std::map<std::uint32_t, Freeze> frozenAt_;  // frozen programs, by process
  Hwnd lastClosedController_ = 0;
  bool healing_ = false;
  std::string typingRoom_;
  Hwnd typingBox_ = 0;
  Hwnd lastClosedBox_ = 0;
  int step_ = 0;
  int moves_ = 0;
  std::string failure_;
};

}  // namespace vulser::schedule
