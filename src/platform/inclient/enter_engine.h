// What our code inside the chat client decides, for the boxes of one of its
// threads: which programs of ours watch each box (newest first), and, on
// each Enter, before the box sees it, what each of them gets: an ordinary
// line faded right there where the program's auto-fade is on, and a report
// only of a line its handlers act on, within the client's limits. While the
// client waits on a report, that report's ticket lets our handlers write into
// the client's windows and show one message box there; nothing else does.
//
// Plain C++ with no system types, no allocation of its own and nothing
// thrown, so that the hook DLL runs it inside the client and the in-memory
// desktop runs the very same decisions. The platform is the template's
// `Port`, which does what needs the system:
//
//   struct Port {
//     struct Handles;  // what it opens for a watcher (its process, its section)
//     struct BoxData;  // what it keeps of a box it subclassed
//     using Claim = ...;  // a report's claim, made before the report goes
//     // Asks the controller whether it asked for this attach; only our
//     // program can say yes, and with it where it publishes (`section`, 0
//     // for nowhere).
//     bool Confirm(Window controller, Window box, std::uint32_t number, std::uint32_t& section);
//     // The watcher's program, still running; what it publishes in that
//     // section (nullptr when nothing can be read: every Enter is then
//     // reported).
//     bool OpenWatcher(Window controller, std::uint32_t process, std::uint32_t section, Handles&,
//                      const PublishedState*&);
//     void CloseWatcher(Handles&, const PublishedState*);
//     bool OwnerGone(const Handles&);
//     // Our subclass put on the box (once more, on top, when the one we
//     // put there no longer gets its messages); whether the newest we put
//     // there still gets them; whether a window still exists.
//     bool Subclass(Window box, BoxData&);
//     bool StillSubclassed(Window box, const BoxData&);
//     bool IsWindow(Window);
//     // The box's first character, and its whole text as UTF-8 (at most
//     // kMaxFadedLine characters: longer is kTooLong) into `Port::Text`;
//     // a text written into a box, from UTF-8.
//     char FirstChar(Window box);
//     ReadResult ReadBox(Window box, Text&);
//     void WriteBox(Window box, std::string_view utf8);
//     // Into a window of this thread, the 8-bit text our program sent;
//     // whether the window is of this thread.
//     bool OwnWindow(Window);
//     void SetText(Window, const char* ansi);
//     // The report: a fresh token and its claim; the report sent, taking
//     // at most `waitMs`; whether the claim is still ours (taking it back);
//     // one step of the wait for the handlers' end; the claim let go.
//     bool OpenClaim(Claim&, std::uint32_t& token);
//     Answer SendReport(const Watcher&, std::uint32_t token, Window box, unsigned waitMs);
//     bool TakeBackClaim(Claim&);
//     WaitStep WaitForDone(Claim&, const Watcher&, unsigned waitMs);
//     void CloseClaim(Claim&);
//     // Whether the program answers at all: a hung test, a probe.
//     bool Hung(const Watcher&);
//     bool Probe(const Watcher&, unsigned waitMs);
//     // Tells the program, not waited for, that its line was faded here.
//     void PostFaded(const Watcher&, Window box);
//     // A millisecond count that may wrap; the message box; one event of
//     // an Enter, for the record of tests.
//     std::uint32_t Now();
//     void ShowMessage(Window box, const wchar_t* title, const wchar_t* text);
//     void Trace(const char* event);
//   };
#pragma once

#include "fade/auto_fade.h"
#include "platform/inclient/published_state.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vulser::inclient {

// A window handle's value.
using Window = std::uint64_t;

// How long the client waits on us. The reports of one Enter must be taken
// within kTakeReportMs in all; then the client waits until the handlers are
// done, while our program lives and keeps taking messages (checked every
// kHungPollMs), for kReportLimitMs at the most, not counting the time the
// user reads a message box the handlers asked for. A program that did not
// take a report in time is frozen to the client: its later Enters are
// reported only if it answers a probe within kFrozenProbeMs.
inline constexpr unsigned kTakeReportMs = 2000;
inline constexpr unsigned kReportLimitMs = 5000;
inline constexpr unsigned kHungPollMs = 100;
inline constexpr unsigned kFrozenProbeMs = 200;

// The longest line faded in the client, in characters: the room's input
// box takes 92 from the keyboard; this leaves room for text that other
// programs put there. A longer line goes out as typed.
inline constexpr std::size_t kMaxFadedLine = 1024;

// More programs of ours than will ever watch one box, and more boxes than
// one thread of the client will ever show.
inline constexpr int kMaxWatchers = 4;
inline constexpr int kMaxBoxes = 32;

enum class ReadResult { kRead, kTooLong, kFailed };
// What the program answered to a report: it took it (and holds the claim),
// it said no, or it gave no answer in time.
enum class Answer { kTaken, kRefused, kNoAnswer };
// One step of the wait for a report's end: the handlers are done, the
// program is gone (or the wait failed), the step's time ran out, or a
// message the client had to serve came first.
enum class WaitStep { kDone, kGone, kTimeout, kServed };
// What reaches a box: its Enter, its last message, anything else.
enum class Message { kEnter, kEnd, kOther };

template <class Handles>
struct Watcher {
  Window controller = 0;  // 0: a free slot
  std::uint32_t process = 0;
  std::uint32_t number = 0;  // of the attach: a detach must carry it
  std::uint32_t order = 0;   // when it attached: the newest hears the Enter first
  bool active = false;       // false once detached; the slot is cleared when the box is quiet
  bool frozen = false;       // took no report in time: probed before the next one
  bool faded = false;        // its line was faded here: it hears of it once the box has the Enter
  const PublishedState* state = nullptr;
  Handles handles{};
};

template <class Port>
class EnterEngine {
 public:
  using Watcher = inclient::Watcher<typename Port::Handles>;

  struct Box {
    Window box = 0;     // 0: a free record
    int holds = 0;      // the subclass, and each call of it on the stack
    int running = 0;    // calls of the subclass on the stack
    bool ended = false;  // its last message came: no Enter goes further
    Watcher watchers[kMaxWatchers];
    typename Port::BoxData data{};
  };

  Port& port() { return port_; }

  // The record of a box that carries our subclass, or nullptr.
  Box* Find(Window box) {
    if (box == 0) return nullptr;
    for (Box& b : boxes_) {
      if (b.holds > 0 && b.box == box) return &b;
    }
    return nullptr;
  }

  // The box watched for the controller from now on, newest first, until a
  // detach with the same number. The caller has made sure that the
  // controller is a window of our program's and the box is of this thread;
  // the controller itself must confirm that it asked, so nobody can attach
  // in its name. Attaching again while attached changes nothing but the
  // number, unless another add-on has cut our subclass out of the box's
  // chain (by putting back the procedure it found under ours): then ours
  // goes on top once more.
  bool Watch(Window box, Window controller, std::uint32_t process, std::uint32_t number) {
    std::uint32_t section = 0;
    if (!port_.Confirm(controller, box, number, section)) {
      port_.Trace("attach refused");
      return false;
    }
    Box* record = Find(box);
    if (record == nullptr) {
      record = Take(box);
      if (record == nullptr) return false;
    } else if (!port_.StillSubclassed(box, record->data)) {
      port_.Trace("subclassed again");
      if (!port_.Subclass(box, record->data)) return false;
    }
    Watcher* slot = nullptr;
    for (Watcher& w : record->watchers) {
      if (w.controller == controller && w.process == process) {
        slot = &w;
        break;
      }
      if (w.controller == 0 && slot == nullptr) slot = &w;
    }
    if (slot != nullptr && slot->controller == 0) {
      if (port_.OpenWatcher(controller, process, section, slot->handles, slot->state)) {
        slot->controller = controller;
        slot->process = process;
      } else {
        *slot = Watcher{};
        slot = nullptr;
      }
    }
    if (slot == nullptr) {
      Tidy(*record);
      return false;
    }
    if (!slot->active) {
      slot->order = ++order_;
      slot->active = true;
      slot->frozen = false;
    }
    slot->number = number;
    return true;
  }

  // Whether the controller watches the box: our program asks, through the
  // box itself, whether our subclass there still serves it.
  bool Watching(Window box, Window controller) {
    const Box* record = Find(box);
    if (record == nullptr) return false;
    for (const Watcher& w : record->watchers) {
      if (w.active && w.controller == controller) return true;
    }
    return false;
  }

  // The controller watches the box no more, if the number is its attach's.
  void Unwatch(Window box, Window controller, std::uint32_t number) {
    Box* record = Find(box);
    if (record == nullptr) return;
    for (Watcher& w : record->watchers) {
      if (w.active && w.controller == controller && w.number == number) w.active = false;
    }
    Tidy(*record);
  }

  // A message reaches the box through our subclass: `pass` hands it on to
  // the procedure below ours. An Enter is served first; the box's last
  // message ends everything of ours on it; an Enter whose box ended while
  // we held it goes no further.
  template <class Pass>
  void Deliver(Box& record, Message message, Pass pass) {
    ++record.holds;
    ++record.running;
    const bool enter = message == Message::kEnter;
    if (enter) {
      port_.Trace("enter");
      // A program of ours that has ended is served nothing more.
      for (Watcher& w : record.watchers) {
        if (w.active && port_.OwnerGone(w.handles)) {
          port_.Trace("owner gone");
          w.active = false;
        }
      }
      ServeAll(record);
    }
    if (message == Message::kEnd) {
      record.ended = true;
      for (Watcher& w : record.watchers) w.active = false;
    }
    if (enter && record.ended) {
      port_.Trace("box gone");
    } else {
      pass();
      if (enter) port_.Trace("box had the Enter");
    }
    if (enter) {
      for (Watcher& w : record.watchers) {
        if (!w.faded) continue;
        w.faded = false;
        if (record.ended) continue;
        port_.Trace("faded posted");
        port_.PostFaded(w, record.box);
      }
    }
    --record.running;
    Tidy(record);
    // The subclass's own hold goes with the box; calls still on the stack
    // keep the record until they return.
    if (message == Message::kEnd) Release(record);
    Release(record);
  }

  // A message box for the handlers of a report the client waits on now,
  // once per report, over that report's box. Returns whether it was shown.
  bool ShowMessage(std::uint32_t token, const wchar_t* title, const wchar_t* text) {
    Ticket* ticket = TicketOf(token);
    if (ticket == nullptr || ticket->shown) {
      port_.Trace("message box refused");
      return false;
    }
    ticket->shown = true;
    port_.Trace("message box shown");
    port_.ShowMessage(ticket->box, title, text);
    port_.Trace("message box closed");
    ticket->closedAt = port_.Now();
    return true;
  }

  // A text for a window of this thread from the handlers of a report the
  // client waits on now, and only then. Returns whether it was written.
  bool Write(std::uint32_t token, Window window, const char* ansi) {
    if (TicketOf(token) == nullptr || !port_.IsWindow(window) || !port_.OwnWindow(window)) {
      port_.Trace("write refused");
      return false;
    }
    port_.Trace("write");
    port_.SetText(window, ansi);
    return true;
  }

  // Records of boxes that are gone without their last message reaching us
  // (our subclass was taken off, or their thread ended) are freed.
  void Sweep() {
    for (Box& b : boxes_) {
      if (b.holds == 1 && b.running == 0 && !port_.IsWindow(b.box)) Release(b);
    }
  }

 private:
  // What a report the client waits on lets our handlers do. Reports nest
  // (a handler's own Enter in the box), and each keeps its rights until it
  // ends.
  struct Ticket {
    Window box;
    std::uint32_t token;
    bool shown;
    std::uint32_t closedAt;  // when the user closed the message box
    Ticket* outer;
  };

  Ticket* TicketOf(std::uint32_t token) {
    for (Ticket* t = tickets_; t != nullptr; t = t->outer) {
      if (t->token == token) return t;
    }
    return nullptr;
  }

  Box* Take(Window box) {
    Sweep();
    for (Box& b : boxes_) {
      if (b.holds != 0) continue;
      b = Box{};
      if (!port_.Subclass(box, b.data)) return nullptr;
      b.box = box;
      b.holds = 1;
      return &b;
    }
    return nullptr;
  }

  void Release(Box& record) {
    if (--record.holds > 0) return;
    for (Watcher& w : record.watchers) Clear(w);
    record.box = 0;
  }

  void Clear(Watcher& w) {
    if (w.controller != 0) port_.CloseWatcher(w.handles, w.state);
    w = Watcher{};
  }

  // Only while no call of the subclass is on the stack: detached watchers'
  // slots are cleared.
  void Tidy(Box& record) {
    if (record.running != 0) return;
    for (Watcher& w : record.watchers) {
      if (w.controller != 0 && !w.active) Clear(w);
    }
  }

  // Each active watcher in turn, newest first. One detached meanwhile is not
  // served; one attached meanwhile is served on the next Enter. The waits
  // for the reports of one Enter to be taken share one budget, so that the
  // client never goes unpeeked for long.
  void ServeAll(Box& record) {
    std::uint32_t below = order_ + 1;
    unsigned takeBudget = kTakeReportMs;
    for (;;) {
      Watcher* next = nullptr;
      for (Watcher& w : record.watchers) {
        if (w.active && w.order < below && (next == nullptr || w.order > next->order)) next = &w;
      }
      if (next == nullptr) return;
      below = next->order;
      Serve(record, *next, takeBudget);
    }
  }

  // One watcher's part of an Enter, as its program publishes for the box:
  // the auto-fade here, without waiting on the program, then a report only
  // if its handlers want the line. What cannot be read or trusted is
  // reported, as if nothing were published.
  void Serve(Box& record, Watcher& w, unsigned& takeBudget) {
    BoxState state;
    const Lookup found = w.state != nullptr ? inclient::Find(*w.state, w.process, w.controller, record.box, state)
                                            : Lookup::kUntrusted;
    if (found == Lookup::kUntrusted) {
      port_.Trace("state untrusted");
      return Report(record, w, takeBudget);
    }
    if (found == Lookup::kNotPublished) return;
    char first = 0;
    if ((state.wants & kFadeInPlace) != 0) {
      w.faded = FadeInPlace(record.box, state.swatches, first);
    } else if ((state.wants & kReportCommands) != 0) {
      first = port_.FirstChar(record.box);
    }
    if ((state.wants & kReportEvery) != 0 || ((state.wants & kReportCommands) != 0 && first == '/')) {
      Report(record, w, takeBudget);
    }
  }

  // The auto-fade, applied here: the box's line becomes its fade over the
  // published swatches unless the rule leaves it alone. Returns whether the
  // box was rewritten; `first` is the first character the box holds then.
  bool FadeInPlace(Window box, const autofade::Swatches& swatches, char& first) {
    typename Port::Text typed(port_);
    const ReadResult read = port_.ReadBox(box, typed);
    if (read != ReadResult::kRead) {
      first = port_.FirstChar(box);
      if (read == ReadResult::kTooLong) port_.Trace("too long");
      return false;
    }
    const std::string_view text = typed.View();
    first = text.empty() ? '\0' : text[0];
    if (autofade::LeavesAlone(text)) {
      port_.Trace("left alone");
      return false;
    }
    typename Port::Text faded(port_);
    const std::size_t bytes = autofade::FadedBytes(text);
    char* out = faded.Reserve(bytes);
    if (out == nullptr) return false;
    autofade::FadeLineInto(swatches, text, out);
    port_.WriteBox(box, std::string_view());
    port_.WriteBox(box, std::string_view(out, bytes));
    port_.Trace("faded in place");
    first = bytes == 0 ? '\0' : out[0];
    return true;
  }

  // Tells one watcher about an Enter and, once it has taken the report,
  // waits until its handlers are done, within the limits above. The wait
  // ends when our program is gone or hung, and never depends on its busy
  // thread answering anything.
  void Report(Box& record, Watcher& w, unsigned& takeBudget) {
    if (w.frozen) {
      if (!port_.Probe(w, kFrozenProbeMs)) return;
      w.frozen = false;
    }
    if (takeBudget == 0 || port_.Hung(w)) return;
    typename Port::Claim claim{};
    std::uint32_t token = 0;
    if (!port_.OpenClaim(claim, token)) return;
    // Handed out before the report goes: our handlers may write as soon as
    // they have taken it.
    Ticket ticket{record.box, token, false, 0, tickets_};
    tickets_ = &ticket;
    const std::uint32_t asked = port_.Now();
    port_.Trace("report");
    const Answer answer = port_.SendReport(w, token, record.box, takeBudget);
    const std::uint32_t spent = port_.Now() - asked;
    takeBudget = spent >= takeBudget ? 0 : takeBudget - spent;
    bool taken = answer == Answer::kTaken;
    if (!taken && !port_.TakeBackClaim(claim)) {
      // Our program took the claim, but its answer came too late: it runs
      // its handlers now, so wait for them as for any taken report.
      taken = answer == Answer::kNoAnswer;
    } else if (!taken && answer == Answer::kNoAnswer && !port_.OwnerGone(w.handles)) {
      w.frozen = true;
    }
    port_.Trace(taken ? "taken" : w.frozen ? "not taken: frozen" : "not taken");
    const bool done = taken && WaitUntilDone(claim, w, ticket);
    if (taken) port_.Trace(done ? "done" : "given up");
    tickets_ = ticket.outer;
    // Our program ended while the user read the message box it asked for:
    // the box is emptied, as the handlers would have done, so the Enter
    // sends nothing.
    if (taken && !done && ticket.shown) {
      port_.Trace("box emptied");
      port_.WriteBox(record.box, std::string_view());
    }
    port_.CloseClaim(claim);
  }

  // However long the user reads a message box they asked for, the client
  // waits; for anything else, kReportLimitMs at the most.
  bool WaitUntilDone(typename Port::Claim& claim, const Watcher& w, const Ticket& ticket) {
    const std::uint32_t start = port_.Now();
    for (;;) {
      const WaitStep step = port_.WaitForDone(claim, w, kHungPollMs);
      if (step == WaitStep::kDone) return true;
      if (step == WaitStep::kGone) return false;
      if (step == WaitStep::kTimeout && (!port_.IsWindow(w.controller) || port_.Hung(w))) return false;
      const std::uint32_t since = ticket.shown ? ticket.closedAt : start;
      if (port_.Now() - since >= kReportLimitMs) return false;
    }
  }

  Port port_{};
  Box boxes_[kMaxBoxes];
  std::uint32_t order_ = 0;
  Ticket* tickets_ = nullptr;
};

}  // namespace vulser::inclient
