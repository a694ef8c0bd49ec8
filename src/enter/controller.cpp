#include "enter/controller.h"

#include <algorithm>
#include <utility>

namespace vulser::enter {

class HookController::Hook final : public MessageHook {
 public:
  Hook(HookController& controller, const std::string& name) : controller_(controller) {
    controller_.hooks_.push_back(this);
    controller_.channel_.HookMade(*this, name);
  }
  ~Hook() override {
    Detach();
    controller_.channel_.HookGone(*this);
    controller_.Remove(this);
  }

  void Attach(Hwnd box) override {
    controller_.WatchAgainIfRenewed();
    if (box == target_ && box != 0) {
      controller_.Recheck(box);
      return;
    }
    Detach();
    if (box == 0) return;
    target_ = box;
    order_ = ++controller_.order_;
    // Where the client watches the box for us already, it hears what this
    // hook wants there; elsewhere it hears once it watches the box.
    if (!controller_.Recheck(box)) target_ = 0;
  }
  void Detach() override {
    const Hwnd box = std::exchange(target_, 0);
    if (box == 0) return;
    controller_.TellWants();
    controller_.WatchAsHooksWant(box);
  }
  void ActsOnCommandsOnly() override {
    wants_ = kReportCommands;
    controller_.TellWants();
  }
  void FadesInPlace(const autofade::Swatches& swatches) override {
    wants_ = kFadeInPlace;
    swatches_ = swatches;
    controller_.TellWants();
  }
  // A destroyed window is watched no more.
  Hwnd Target() const override { return controller_.channel_.IsWindow(target_) ? target_ : 0; }

  // The box it was attached to, gone or not.
  Hwnd attachedTo() const { return target_; }
  unsigned long order() const { return order_; }
  std::uint32_t wants() const { return wants_; }
  const autofade::Swatches& swatches() const { return swatches_; }

 private:
  HookController& controller_;
  Hwnd target_ = 0;
  unsigned long order_ = 0;
  std::uint32_t wants_ = kReportEvery;
  autofade::Swatches swatches_{};
};

namespace {

// Runs one of a hook's handlers. A copy: the handler may attach this very
// hook again. Nothing of ours unwinds into the client's Enter.
void Run(const std::function<void()>& handler) {
  if (!handler) return;
  try {
    const auto copy = handler;
    copy();
  } catch (...) {
  }
}

}  // namespace

std::unique_ptr<MessageHook> HookController::CreateHook(const std::string& name) {
  return std::make_unique<Hook>(*this, name);
}

void HookController::Remove(Hook* hook) {
  hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end());
  if (first_ == hook) first_ = nullptr;
}

void HookController::OnReport(Hwnd box, std::uint64_t token) {
  std::vector<std::pair<Hook*, unsigned long>> turn;
  for (Hook* hook : hooks_) {
    if (hook->attachedTo() == box) turn.emplace_back(hook, hook->order());
  }
  std::sort(turn.begin(), turn.end(), [this](const auto& a, const auto& b) {
    if ((a.first == first_) != (b.first == first_)) return a.first == first_;
    return a.second > b.second;
  });
  const Hwnd outerBox = std::exchange(reporting_, box);
  const std::uint64_t outerToken = std::exchange(reportToken_, token);
  for (const auto& [hook, order] : turn) {
    const bool still = std::find(hooks_.begin(), hooks_.end(), hook) != hooks_.end() && hook->attachedTo() == box &&
                       hook->order() == order;
    if (still) Run(hook->OnMessage);
  }
  reporting_ = outerBox;
  reportToken_ = outerToken;
  WatchAsHooksWant(box);
}

void HookController::OnFadedNotice(std::uint64_t notice) {
  const auto it = std::find_if(watched_.begin(), watched_.end(),
                               [notice](const Watched& w) { return notice != 0 && w.keys.notice == notice; });
  if (it == watched_.end()) return;
  const Hwnd box = it->box;
  std::vector<Hook*> faders;
  for (Hook* hook : hooks_) {
    if (hook->attachedTo() == box && (hook->wants() & kFadeInPlace) != 0) faders.push_back(hook);
  }
  for (Hook* hook : faders) {
    if (std::find(hooks_.begin(), hooks_.end(), hook) != hooks_.end()) Run(hook->OnFadedInPlace);
  }
}

void HookController::TellWants() {
  for (Watched& watched : watched_) {
    BoxState state;
    for (const Hook* hook : hooks_) {
      if (hook->attachedTo() != watched.box) continue;
      state.wants |= hook->wants();
      if ((hook->wants() & kFadeInPlace) != 0) state.swatches = hook->swatches();
    }
    if (watched.taken && state == watched.said) continue;
    // A word the client did not take in time may reach it only after the
    // next: that one goes at once, before the user's next Enter finds the
    // client going by the older word.
    watched.taken = channel_.Tell(watched.box, watched.keys.secret, ++serial_, state) ||
                    channel_.Tell(watched.box, watched.keys.secret, ++serial_, state);
    watched.said = state;
  }
}

void HookController::WatchAgainIfRenewed() {
  if (!channel_.Renew()) return;
  watched_.clear();
  for (Hook* hook : std::vector<Hook*>(hooks_)) {
    if (hook->attachedTo() != 0) WatchAsHooksWant(hook->attachedTo());
  }
}

bool HookController::Recheck(Hwnd box) {
  // What the client did not take before is told again.
  TellWants();
  const auto it = std::find_if(watched_.begin(), watched_.end(), [box](const Watched& w) { return w.box == box; });
  if (box == reporting_) return it != watched_.end();
  // Asked again with a new number: the client puts our subclass back on
  // top, and the old number goes with the new watch. A box the client
  // did not watch when we last asked is asked for again.
  if (it != watched_.end()) {
    if (channel_.StillWatched(box)) return true;
    watched_.erase(it);
  }
  return WatchAsHooksWant(box);
}

bool HookController::WatchAsHooksWant(Hwnd box) {
  watched_.erase(std::remove_if(watched_.begin(), watched_.end(),
                                [this](const Watched& w) { return !channel_.IsWindow(w.box); }),
                 watched_.end());
  const bool wanted = std::any_of(hooks_.begin(), hooks_.end(), [box](const Hook* h) { return h->attachedTo() == box; });
  const auto it = std::find_if(watched_.begin(), watched_.end(), [box](const Watched& w) { return w.box == box; });
  const bool watched = it != watched_.end();
  // The box whose report runs is settled when the report ends: the
  // auto-fade's detach and attach there cancel out.
  if (wanted == watched || box == reporting_) return watched;
  if (!wanted) {
    const std::uint32_t number = it->number;
    watched_.erase(it);
    channel_.Unwatch(box, number);
    return false;
  }
  std::uint32_t number = 0;
  if (!channel_.DrawNumber(number)) return false;
  Watched asked;
  asked.box = box;
  asked.number = number;
  const Watched outer = std::exchange(asking_, asked);
  const bool watching = channel_.Watch(box, number);
  asked = std::exchange(asking_, outer);
  if (!watching) return false;
  watched_.push_back(asked);
  // The client reports every Enter here until it hears what we want.
  TellWants();
  return true;
}

}  // namespace vulser::enter
