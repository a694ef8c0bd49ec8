// What our code inside the chat client decides, for the boxes of one of its
// threads: which programs of ours watch each box (newest first), and, on
// each Enter, before the box sees it, what each of them gets: an ordinary
// line faded right there where the program's auto-fade is on, and a report
// only of a line its handlers act on, within the client's limits. While the
// client waits on a report that our program claimed, that report's token
// lets our handlers write into the client's windows and show one message
// box there; nothing else does.
//
// Whom to believe: a watcher's program is checked (by the caller) before
// it is watched for, and must confirm that it asked; it then gets keys
// drawn here, and what it says of the box counts only with them. A report's
// token is drawn here for that report and goes to the watcher's program
// alone; only with it can a report be claimed, ended, or written with.
// Nothing is sent to a controller window that no longer belongs to the
// process that was checked. A box has ended when the window system says it
// is gone, never because of a message, which anyone can send.
//
// How long the client waits (port.h): a program of ours that lets a wait
// run out is frozen, and nothing the client would wait for goes to it until
// it sends back the token it is posted then (what it was late for is
// withdrawn: it never sees it).
//
// Plain C++ with no system types, no allocation of its own and nothing
// thrown, so that the hook DLL runs it inside the client and the in-memory
// desktop runs the very same decisions. The platform is the template's
// `Port` (port.h), which does what needs the system.
#pragma once

#include "fade/auto_fade.h"
#include "enter/port.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vulser::enter {

template <EnterPort Port>
class EnterEngine {
 public:
  using Watcher = enter::Watcher<typename Port::Handles>;

  struct Box {
    Window box = 0;        // 0: a free record
    int holds = 0;         // the subclass, and each call of it on the stack
    int running = 0;       // calls of the subclass on the stack
    Watcher watchers[kMaxWatchers];
    typename Port::BoxData data{};
  };

  Port& port() { return port_; }

  // The record of a box that carries our subclass, or nullptr.
  const Box* Find(Window box) const {
    if (box == 0) return nullptr;
    for (const Box& b : boxes_) {
      if (b.holds > 0 && b.box == box) return &b;
    }
    return nullptr;
  }
  Box* Find(Window box) { return const_cast<Box*>(static_cast<const EnterEngine&>(*this).Find(box)); }

  // The box watched for the controller from now on, newest first, until an
  // unwatch with the same number. The caller has made sure that the
  // controller is a window of our program's and the box is of this thread;
  // the controller itself must confirm that it asked, so nobody can have a
  // box watched in its name. Watching again what it watches changes nothing
  // but the number and the keys, unless another add-on has cut our subclass
  // out of the box's chain (by putting back the procedure it found under
  // ours): then ours goes on top once more.
  bool Watch(Window box, Window controller, std::uint32_t process, std::uint32_t number) {
    if (AskedNow(process)) {
      port_.Trace("watch refused: asked already");
      return false;
    }
    if (IsFrozen(controller, process)) {
      port_.Trace("watch refused: frozen");
      return false;
    }
    Keys keys;
    std::uint64_t token = 0;
    if (!port_.DrawSecret(keys.secret) || !port_.DrawToken(keys.notice) || !port_.DrawToken(token)) return false;
    Asked asked{process, asked_};
    asked_ = &asked;
    const Answer confirmed = port_.Confirm(controller, box, number, keys);
    asked_ = asked.outer;
    if (confirmed != Answer::kYes) {
      port_.Trace(confirmed == Answer::kLate && Freeze(controller, process, token) ? "not confirmed: frozen"
                                                                                   : "watch refused");
      return false;
    }
    // Records of boxes that are gone go first: a handle the window system
    // gave to a new window finds a record of its own.
    FreeGoneBoxes();
    Box* record = Find(box);
    if (record == nullptr) {
      record = Take(box);
      if (record == nullptr) return false;
    } else if (!port_.StillSubclassed(box, record->data)) {
      port_.Trace("subclassed again");
      if (!port_.Subclass(box, record->data)) return false;
    }
    Watcher* slot = Slot(*record, controller, process);
    if (slot != nullptr && slot->controller == 0) {
      if (port_.OpenProgram(controller, process, slot->handles)) {
        slot->controller = controller;
        slot->process = process;
      } else {
        *slot = Watcher{};
        slot = nullptr;
      }
    }
    if (slot == nullptr) {
      FreeStoppedSlots(*record);
      return false;
    }
    if (!slot->active) {
      slot->order = ++order_;
      slot->active = true;
      slot->heard = false;
    }
    slot->number = number;
    slot->keys = keys;
    return true;
  }

  // Whether the client waits on the program for an answer right now (a
  // watch asked for meanwhile would be refused as asked already).
  bool Asking(std::uint32_t process) const { return AskedNow(process); }

  // Whether the controller watches the box: our program asks, through the
  // box itself, whether our subclass there still serves it.
  bool Watching(Window box, Window controller) const {
    const Box* record = Find(box);
    if (record == nullptr) return false;
    // A program of ours that has ended watches nothing, whether or not an
    // Enter has come since.
    for (const Watcher& w : record->watchers) {
      if (w.active && w.controller == controller && !port_.ProgramEnded(w.handles)) return true;
    }
    return false;
  }

  // The controller watches the box no more, if the number is its watch's.
  void Unwatch(Window box, Window controller, std::uint32_t number) {
    Box* record = Find(box);
    if (record == nullptr) return;
    for (Watcher& w : record->watchers) {
      if (w.active && w.controller == controller && w.number == number) w.active = false;
    }
    FreeStoppedSlots(*record);
  }

  // What the controller's program wants of the box from now on, said with
  // the watcher's secret; a serial no newer than the last it said is an old
  // word that came late. Returns whether it counts.
  bool Tell(Window box, Window controller, const Secret& secret, std::uint64_t serial, const BoxState& state) {
    Box* record = Find(box);
    if (record == nullptr) return false;
    for (Watcher& w : record->watchers) {
      if (!w.active || w.controller != controller || !(w.keys.secret == secret)) continue;
      if (serial <= w.serial) return false;
      w.serial = serial;
      w.state = state;
      w.heard = true;
      return true;
    }
    port_.Trace("tell refused");
    return false;
  }

  // A message reaches the box through our subclass: `pass` hands it on to
  // the procedure below ours. An Enter is served first; an Enter whose box
  // the window system destroyed while we held it goes no further.
  template <class Pass>
  void Deliver(Box& record, Message message, Pass pass) {
    ++record.holds;
    ++record.running;
    const bool enter = message == Message::kEnter;
    if (enter) {
      port_.Trace("enter");
      // A program of ours that has ended is served nothing more.
      for (Watcher& w : record.watchers) {
        if (w.active && port_.ProgramEnded(w.handles)) {
          port_.Trace("owner gone");
          w.active = false;
        }
      }
      ServeAll(record);
    }
    const bool gone = enter && !port_.IsWindow(record.box);
    if (gone) {
      port_.Trace("box gone");
    } else {
      pass();
      if (enter) port_.Trace("box had the Enter");
    }
    if (enter) {
      for (Watcher& w : record.watchers) {
        if (!w.faded) continue;
        w.faded = false;
        if (gone || !ControllerStillTheirs(w)) continue;
        port_.Trace("faded posted");
        port_.PostFaded(w);
      }
    }
    --record.running;
    FreeStoppedSlots(record);
    Unhold(record);
  }

  // Our program claims the report it was sent, while the client is still
  // asking: only then is it taken. Once, and never after the client gave
  // up on it.
  bool Claim(std::uint64_t token) {
    Pending* pending = PendingOf(token);
    if (pending == nullptr || !pending->asking || pending->claimed) {
      port_.Trace("claim refused");
      return false;
    }
    pending->claimed = true;
    return true;
  }

  // Our program's handlers of a claimed report are done.
  bool Done(std::uint64_t token) {
    Pending* pending = Claimed(token);
    if (pending == nullptr) return false;
    pending->done = true;
    return true;
  }

  // A message box for the handlers of a report the client waits on now,
  // once per report, over that report's box. Returns whether it was shown.
  bool ShowMessage(std::uint64_t token, const wchar_t* title, const wchar_t* text) {
    Pending* pending = Claimed(token);
    if (pending == nullptr || pending->shown) {
      port_.Trace("message box refused");
      return false;
    }
    pending->shown = true;
    port_.Trace("message box shown");
    port_.ShowMessage(pending->box, title, text);
    port_.Trace("message box closed");
    pending->closedAt = port_.Now();
    return true;
  }

  // A text for a window of this thread from the handlers of a report the
  // client waits on now, and only then. Returns whether it was written.
  bool Write(std::uint64_t token, Window window, const char* ansi) {
    if (Claimed(token) == nullptr || !port_.IsWindow(window) || !port_.OwnWindow(window)) {
      port_.Trace("write refused");
      return false;
    }
    port_.Trace("write");
    port_.SetText(window, ansi);
    return true;
  }

  // A frozen program of ours sends back the token it was posted: it answers
  // again, and the client may wait on it once more.
  bool Thawed(std::uint64_t token) {
    for (Frozen& f : frozen_) {
      if (f.process == 0 || f.token != token) continue;
      Thaw(f);
      port_.Trace("thawed");
      return true;
    }
    return false;
  }

  // Records of boxes the window system no longer has are freed, whether
  // their last message reached us or not (our subclass was taken off, or
  // their thread ended).
  void FreeGoneBoxes() {
    for (Box& b : boxes_) {
      if (b.holds == 1 && b.running == 0 && !port_.IsWindow(b.box)) Unhold(b);
    }
  }

 private:
  // A report the client waits on, and what it lets our handlers do. Reports
  // nest (a handler's own Enter in the box), and each keeps its rights
  // until it ends.
  struct Pending {
    Window box;
    std::uint64_t token;
    bool asking;   // the report is on its way: it may be claimed
    bool claimed;  // our program took it
    bool done;     // its handlers are done
    bool shown;
    std::uint32_t closedAt;  // when the user closed the message box
    Pending* outer;
  };

  // A program of ours that let a wait of the client run out, and the token
  // it is posted, which it sends back once it answers again.
  struct Frozen {
    std::uint32_t process = 0;  // 0: a free entry
    std::uint64_t token = 0;
    std::uint32_t order = 0;
    std::uint32_t postedAt = 0;
    typename Port::Handles handles{};
  };

  // A program of ours the client waits on for an answer right now: until
  // that comes, nothing else is asked of it (the client serves requests
  // while it waits, and one may ask the same program).
  struct Asked {
    std::uint32_t process;
    Asked* outer;
  };

  // How a taken report's wait ended.
  enum class Ending { kDone, kGone, kStalled };

  Pending* PendingOf(std::uint64_t token) {
    for (Pending* p = pending_; p != nullptr; p = p->outer) {
      if (p->token == token) return p;
    }
    return nullptr;
  }

  Pending* Claimed(std::uint64_t token) {
    Pending* pending = PendingOf(token);
    return pending != nullptr && pending->claimed ? pending : nullptr;
  }

  // Whether the client waits on the program for an answer right now: it
  // asks it nothing more until that comes.
  bool AskedNow(std::uint32_t process) const {
    for (const Asked* a = asked_; a != nullptr; a = a->outer) {
      if (a->process == process) return true;
    }
    return false;
  }

  // The entry of a frozen program; one that has ended is frozen no more.
  Frozen* FrozenEntry(std::uint32_t process) {
    for (Frozen& f : frozen_) {
      if (f.process != process || process == 0) continue;
      if (!port_.ProgramEnded(f.handles)) return &f;
      Thaw(f);
    }
    return nullptr;
  }

  // Whether the program is frozen to the client. Its token is posted to it
  // again now and then (to the controller window that asks, or is asked,
  // now), should the first have been lost, not waited for.
  bool IsFrozen(Window controller, std::uint32_t process) {
    Frozen* f = FrozenEntry(process);
    if (f == nullptr) return false;
    if (port_.Now() - f->postedAt >= kFrozenReminderMs) PostToken(*f, controller);
    return true;
  }

  void PostToken(Frozen& f, Window controller) {
    f.postedAt = port_.Now();
    if (port_.StillTheirs(controller, f.process)) port_.PostFrozen(controller, f.token);
  }

  // Returns whether the program is frozen now.
  bool Freeze(Window controller, std::uint32_t process, std::uint64_t token) {
    if (FrozenEntry(process) != nullptr) return true;
    Frozen* entry = nullptr;
    for (Frozen& f : frozen_) {
      if (f.process == 0 || port_.ProgramEnded(f.handles)) {
        entry = &f;
        break;
      }
      if (entry == nullptr || f.order < entry->order) entry = &f;
    }
    Thaw(*entry);
    if (!port_.OpenProgram(controller, process, entry->handles)) {
      *entry = Frozen{};
      return false;
    }
    entry->process = process;
    entry->token = token;
    entry->order = ++order_;
    PostToken(*entry, controller);
    return true;
  }

  void Thaw(Frozen& f) {
    if (f.process != 0) port_.CloseProgram(f.handles);
    f = Frozen{};
  }

  Box* Take(Window box) {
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

  // The controller's slot on the box, or a free one; watchers whose
  // program has ended give theirs up first.
  Watcher* Slot(Box& record, Window controller, std::uint32_t process) {
    if (record.running == 0) {
      for (Watcher& w : record.watchers) {
        if (w.controller != 0 && port_.ProgramEnded(w.handles)) FreeSlot(w);
      }
    }
    Watcher* slot = nullptr;
    for (Watcher& w : record.watchers) {
      if (w.controller == controller && w.process == process) return &w;
      if (w.controller == 0 && slot == nullptr) slot = &w;
    }
    return slot;
  }

  // One hold of the record let go; the last frees it.
  void Unhold(Box& record) {
    if (--record.holds > 0) return;
    for (Watcher& w : record.watchers) FreeSlot(w);
    record.box = 0;
  }

  void FreeSlot(Watcher& w) {
    if (w.controller != 0) port_.CloseProgram(w.handles);
    w = Watcher{};
  }

  // Only while no call of the subclass is on the stack: the slots of
  // watchers that stopped watching are freed.
  void FreeStoppedSlots(Box& record) {
    if (record.running != 0) return;
    for (Watcher& w : record.watchers) {
      if (w.controller != 0 && !w.active) FreeSlot(w);
    }
  }

  // Before anything goes to a watcher's controller window: the window must
  // still be the one its process made, not a new window of anybody's with
  // the old handle. A watcher whose window is gone is dropped.
  bool ControllerStillTheirs(Watcher& w) {
    if (port_.StillTheirs(w.controller, w.process)) return true;
    port_.Trace("controller gone");
    w.active = false;
    return false;
  }

  // Each active watcher in turn, newest first. One that stopped watching
  // meanwhile is not served; one that came meanwhile is served on the next
  // Enter. The waits for the reports of one Enter to be taken share one
  // budget, so that the client never goes unpeeked for long.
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

  // One watcher's part of an Enter, as its program said it wants for the
  // box: the auto-fade here, without waiting on the program, then a report
  // only if its handlers want the line. Until the program has said,
  // everything is reported.
  void Serve(Box& record, Watcher& w, unsigned& takeBudget) {
    if (!w.heard) {
      port_.Trace("state untrusted");
      return Report(record, w, takeBudget);
    }
    const BoxState state = w.state;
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
  // swatches unless the rule leaves it alone. Returns whether the box was
  // rewritten; `first` is the first character the box holds then.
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

  // Tells one watcher about an Enter and, once its program has claimed the
  // report, waits until its handlers are done, within the limits above. The
  // wait ends when our program is gone or hung, and never depends on its
  // busy thread answering anything.
  void Report(Box& record, Watcher& w, unsigned& takeBudget) {
    if (AskedNow(w.process)) {
      port_.Trace("not reported: asked already");
      return;
    }
    if (IsFrozen(w.controller, w.process)) {
      port_.Trace("not reported: frozen");
      return;
    }
    if (!ControllerStillTheirs(w) || takeBudget == 0 || port_.Hung(w)) return;
    std::uint64_t token = 0;
    if (!port_.DrawToken(token)) return;
    // Handed out before the report goes: our handlers may write as soon as
    // they have claimed it.
    Pending pending{record.box, token, true, false, false, false, 0, pending_};
    pending_ = &pending;
    const std::uint32_t sent = port_.Now();
    port_.Trace("report");
    Asked asked{w.process, asked_};
    asked_ = &asked;
    const Answer answer = port_.SendReport(w, token, record.box, takeBudget);
    asked_ = asked.outer;
    // From here on a claim comes too late: a report that reaches our
    // program after the client gave up changes nothing. One claimed in
    // time is waited for, whatever the answer said or whenever it came.
    pending.asking = false;
    const std::uint32_t spent = port_.Now() - sent;
    takeBudget = spent >= takeBudget ? 0 : takeBudget - spent;
    const bool taken = pending.claimed;
    const bool late = !taken && answer == Answer::kLate && !port_.ProgramEnded(w.handles);
    port_.Trace(taken                                           ? "taken"
                : late && Freeze(w.controller, w.process, token) ? "not taken: frozen"
                                                                 : "not taken");
    const Ending ending = taken ? WaitUntilDone(w, pending) : Ending::kGone;
    if (taken) {
      port_.Trace(ending == Ending::kDone                                                 ? "done"
                  : ending == Ending::kStalled && Freeze(w.controller, w.process, token) ? "given up: frozen"
                                                                                          : "given up");
    }
    pending_ = pending.outer;
    // Our program ended while the user read the message box it asked for:
    // the box is emptied, as the handlers would have done, so the Enter
    // sends nothing.
    if (taken && ending != Ending::kDone && pending.shown) {
      port_.Trace("box emptied");
      port_.WriteBox(record.box, std::string_view());
    }
  }

  // However long the user reads a message box they asked for, the client
  // waits; for anything else, kReportLimitMs at the most. A program that
  // stopped taking messages or ran out of time has stalled.
  Ending WaitUntilDone(Watcher& w, const Pending& pending) {
    const std::uint32_t start = port_.Now();
    for (;;) {
      if (pending.done) return Ending::kDone;
      const WaitStep step = port_.Wait(w, kHungPollMs);
      if (pending.done) return Ending::kDone;
      if (step == WaitStep::kGone) return Ending::kGone;
      if (step == WaitStep::kTimeout) {
        if (!ControllerStillTheirs(w)) return Ending::kGone;
        if (port_.Hung(w)) return Ending::kStalled;
      }
      const std::uint32_t since = pending.shown ? pending.closedAt : start;
      if (port_.Now() - since >= kReportLimitMs) return Ending::kStalled;
    }
  }

  Port port_{};
  Box boxes_[kMaxBoxes];
  Frozen frozen_[kMaxFrozen];
  std::uint32_t order_ = 0;
  Pending* pending_ = nullptr;
  Asked* asked_ = nullptr;
};

}  // namespace vulser::enter
