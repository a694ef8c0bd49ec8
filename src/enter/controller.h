// Our program's side of the hooks on the chat client's boxes: the hook
// objects, what they want of each box told to the code inside the client
// (enter/box_state.h), the client told to watch a box when the first of our
// hooks comes to it and to stop when the last leaves it, and the handlers
// run, newest attached first, for each report the client sends. The same for
// real windows and the in-memory desktop; what differs is the channel to the
// client.
#pragma once

#include "enter/box_state.h"
#include "platform/message_hook.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vulser::enter {

using platform::Hwnd;
using platform::MessageHook;

class HookChannel {
 public:
  virtual ~HookChannel() = default;
  // Makes the window the client reports to anew if it is gone, whatever
  // took it; returns whether it did: the client then watches nothing for
  // us any more.
  virtual bool Renew() = 0;
  // Asks the client to watch the box for us, with a number of this watch
  // that only its unwatch carries; whether it does.
  virtual bool Watch(Hwnd box, std::uint32_t number) = 0;
  virtual void Unwatch(Hwnd box, std::uint32_t number) = 0;
  // Whether the client still watches the box for us: false when our
  // subclass there no longer gets the box's messages (another add-on put
  // back what it found under ours). A client that does not answer in time
  // says nothing: true.
  virtual bool StillWatched(Hwnd box) = 0;
  virtual bool IsWindow(Hwnd window) = 0;
  // Draws a number nobody else can guess; false when none could be drawn.
  virtual bool DrawNumber(std::uint32_t& number) = 0;
  // Tells the client what our hooks want of a box it watches for us, with
  // the secret it gave us for that box and a serial that grows with each
  // word; whether the client took it. Until it has, the client reports
  // every Enter there to us.
  virtual bool Tell(Hwnd box, const Secret& secret, std::uint64_t serial, const BoxState& state) = 0;
  // A handler's text for a window of the box's thread, and its message box
  // over the box, with the token of the report from that box it runs for:
  // whether the client took it; nothing when the window is not of the
  // box's thread, or the channel cannot reach the client (the caller then
  // writes or shows it itself).
  virtual std::optional<bool> Write(Hwnd box, std::uint64_t token, Hwnd window, const char* ansi) = 0;
  virtual std::optional<bool> ShowMessage(Hwnd box, std::uint64_t token, const std::string& text,
                                          const std::string& title) = 0;
  // A hook object was made or goes, for tools that look at us from outside.
  virtual void HookMade(MessageHook& /*hook*/, const std::string& /*name*/) {}
  virtual void HookGone(MessageHook& /*hook*/) {}
};

// The factory of our program's hooks on every desktop.
class HookController final : public platform::HookFactory {
 public:
  explicit HookController(HookChannel& channel) : channel_(channel) {}
  HookController(const HookController&) = delete;
  HookController& operator=(const HookController&) = delete;

  std::unique_ptr<MessageHook> CreateHook(const std::string& name) override;

  // A report of an Enter in the box: the handlers of our hooks there,
  // newest first. One detached by an earlier handler is skipped, and so is
  // one attached again meanwhile: it hears the next Enter.
  void OnReport(Hwnd box, std::uint64_t token);
  // The client faded a line in a box it watches for us, which the key of
  // the notice names: the auto-fade's return. A notice that carries no key
  // of ours changes nothing: anyone can post one.
  void OnFadedNotice(std::uint64_t notice);
  // What the handlers write or show while they run for a report goes
  // through the channel with its token.
  std::optional<bool> WriteForEnter(Hwnd window, const char* ansi) override {
    if (reporting_ == 0 || ansi == nullptr) return std::nullopt;
    return channel_.Write(reporting_, reportToken_, window, ansi);
  }
  std::optional<bool> ShowMessageForEnter(const std::string& text, const std::string& title) override {
    if (reporting_ == 0) return std::nullopt;
    return channel_.ShowMessage(reporting_, reportToken_, text, title);
  }

  // Whether we are asking the client to watch this box with this number
  // right now: the client asks us back before it believes a watch request,
  // and hands us the keys of the watch.
  bool Confirm(Hwnd box, std::uint32_t number, const Keys& keys) {
    if (asking_.box != box || asking_.number != number || box == 0) return false;
    asking_.keys = keys;
    return true;
  }

  // Which hook's handler runs first when several of ours watch one box (the
  // newest attached, unless this names one).
  void PutFirst(const MessageHook& hook) { first_ = &hook; }

 private:
  class Hook;
  friend class Hook;
  // Tells the client what our hooks want of the boxes it watches for us,
  // where that changed or was not taken yet.
  void TellWants();
  // Tells the client whether the box is watched, as our hooks' targets say;
  // returns whether it is.
  bool WatchAsHooksWant(Hwnd box);
  // A hook attached to a box, or again to the box it watches: the client is
  // asked whether it still watches the box for us (our subclass there may
  // have been cut out), and to watch it anew if not; returns whether it
  // does.
  bool Recheck(Hwnd box);
  // Where the channel had to start anew, every box our hooks are on is
  // watched anew.
  void WatchAgainIfRenewed();
  void Remove(Hook* hook);

  HookChannel& channel_;
  std::vector<Hook*> hooks_;
  struct Watched {
    Hwnd box = 0;
    std::uint32_t number = 0;  // of the watch, which its unwatch carries
    Keys keys{};               // the client's, for this watch
    BoxState said{};           // what we told the client last
    bool taken = false;        // and whether it took it
  };
  std::vector<Watched> watched_;  // the boxes the client watches for us
  Watched asking_;                // the watch we are asking for now
  std::uint64_t serial_ = 0;
  Hwnd reporting_ = 0;
  std::uint64_t reportToken_ = 0;
  unsigned long order_ = 0;
  const MessageHook* first_ = nullptr;
};

}  // namespace vulser::enter
