// What every test on the in-memory desktop stands on: the chat client with
// a room, our first program with its toolbar beside it (more may start),
// pasting and typing into the room's box, the events of each Enter inside
// the client and how long it held the client, the lines the room received,
// and the design's limits as the tests' own numbers.
#pragma once

#include "fade/auto_fade.h"
#include "platform/message_hook.h"
#include "shared/limits.h"
#include "sim/cp1252.h"
#include "sim/sim_desktop.h"
#include "sim/sim_toolbar.h"
#include "test-store/memory_store.h"
#include "ui/vulse.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vulser::desk {

using platform::Hwnd;
using Events = std::vector<std::string>;


// The line, as the client's box holds it, faded over the swatches.
std::string FadedLine(const autofade::Swatches& swatches, const std::string& typed);

// One program of ours with its toolbar, and a hook of its own that, on
// "/nest", writes "/two" into the box and sends it with an Enter from
// inside its handler: the client reports that command while it waits on
// the report of "/nest".
struct Ours {
  Ours(sim::SimDesktop& desktop, sim::SimProgram& program, teststore::MemoryStore& store);
  Hwnd TopBox();
  // The nesting hook follows the user, as the toolbar's own timer does for
  // its command hook.
  void Look();
  bool Live() const { return !program.Ended(); }

  sim::SimToolbar toolbar;
  sim::SimProgram& program;
  sim::SimToolkit& toolkit;
  ui::Vulse& app;
  std::unique_ptr<platform::MessageHook> nest;
};

struct Options {
  bool client = true;   // the chat client runs
  bool room = true;     // with the room "lobby" open
  bool toolbar = true;  // our first program shows its toolbar
  bool start = true;    // which has started
  // How many of the first program's words of what it wants of a box the
  // client takes too late, from its start on.
  int lateTells = 0;
};

class Desk {
 public:
  explicit Desk(Options options = {});
  ~Desk();
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // Our first program's toolbar, and another program of ours with its
  // toolbar, started (`beforeStart` sets it up first).
  Ours& First() { return *ours.front(); }
  ui::Vulse& App() { return First().app; }
  Ours& Start(sim::SimProgram& program, const std::function<void(Ours&)>& beforeStart = {});
  // The input box of the room on top.
  Hwnd Box();
  double NowMs() const { return static_cast<double>(desktop.clock.Micros()) / 1000.0; }

  // The line pasted into the box of the room on top and sent with Enter;
  // keys typed there one by one, our programs taking their messages between
  // two. Each returns the events of the Enters in it; `held` says how long
  // the client was held.
  Events Enter(const std::string& line);
  Events Type(const std::string& keys);
  // The last line the room received.
  std::string Sent() const;

  // While the client waits, our program takes its k-th step once the
  // clock, counted from now, has reached stepsAt[k] (kNever: not while the
  // client waits), the others at once; each action runs once its time has
  // come.
  static constexpr double kNever = 1e300;
  void Script(std::vector<double> stepsAt, std::vector<std::pair<double, std::function<void()>>> actions = {});

  sim::SimDesktop desktop;
  teststore::MemoryStore store;
  std::vector<std::unique_ptr<Ours>> ours;
  Events events;
  double held = 0;
};

}  // namespace vulser::desk
