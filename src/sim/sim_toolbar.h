// Our toolbar on the in-memory desktop, put together as on every desktop
// (hooks::Program) around one program of ours: its window system and its
// hooks, a toolkit of its own, the desktop's event loop, and the settings
// store given.
#pragma once

#include "hooks/program.h"
#include "platform/settings_store.h"
#include "sim/sim_desktop.h"
#include "sim/sim_toolkit.h"
#include "ui/vulse.h"

namespace vulser::sim {

struct SimToolbar {
  SimToolbar(SimDesktop& desktop, SimProgram& ours, platform::SettingsStore& store)
      : program(ours), toolkit(desktop, ours), assembled(ui::ServicesOf(ours, desktop, ours.Hooks(), toolkit, store)) {}
  SimToolbar(const SimToolbar&) = delete;
  SimToolbar& operator=(const SimToolbar&) = delete;

  ui::Vulse& App() { return assembled.App(); }

  SimProgram& program;
  SimToolkit toolkit;
  hooks::Program assembled;
};

}  // namespace vulser::sim
