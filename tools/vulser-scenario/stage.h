// Where a scenario plays: the chat client, the window system our program
// sees, its hooks, and how time passes. The in-memory desktop is one stage;
// on Windows, real windows with the stand-in client are another.
#pragma once

#include "platform/message_hook.h"
#include "sim/sim_desktop.h"
#include "platform/window_system.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vulser::scenario {

class Stage {
 public:
  virtual ~Stage() = default;
  virtual platform::WindowSystem& Windows() = 0;
  virtual platform::EventLoop& Events() = 0;
  virtual platform::HookFactory& Hooks() = 0;
  // Simulated time and hook order can be set; real ones cannot.
  virtual bool Simulated() const = 0;

  // The chat client. Names are the scenario's document names.
  virtual void StartClient() = 0;
  virtual void QuitClient() = 0;
  virtual void OpenDocument(const std::string& name, const std::vector<std::string>& childClasses) = 0;
  virtual void BringDocumentToTop(const std::string& name) = 0;
  virtual void CloseDocument(const std::string& name) = 0;
  // The top document's input box: the user types these ANSI bytes (through
  // the hooks); its text set as the user would, without the hooks; its
  // WM_GETTEXTLENGTH answer made `extra` bytes too long.
  virtual void Type(const std::string& ansi) = 0;
  virtual void SetBox(const std::string& ansi) = 0;
  virtual void OverReport(int extra) = 0;
  // Every line the rooms received, as the client's bytes.
  virtual std::vector<std::string> Received() = 0;
  // The topmost chat room's input box and display, as bytes.
  virtual std::string BoxText() = 0;
  virtual std::string DisplayText() = 0;

  // Lets time pass while events run; `action` runs once `seconds` from now,
  // even inside another step's pause.
  virtual void Wait(double seconds) = 0;
  virtual void After(double seconds, std::function<void()> action) = 0;

  // Runs now and then while a step waits on the client, which may itself be
  // waiting on the program.
  std::function<void()> meanwhile;
};

// The in-memory desktop, which also runs the toolbar's timers
// (memory_stage.cpp).
std::unique_ptr<Stage> MakeMemoryStage(sim::SimDesktop& desktop);

#ifdef _WIN32
// Real windows: our program's Windows layer and hook DLL, the stand-in
// client at `standinPath`. The toolbar's timers stay on `toolbarClock`,
// which waits move along (real_stage.cpp).
std::unique_ptr<Stage> MakeRealStage(sim::SimDesktop& toolbarClock, const std::string& standinPath);
#endif

}  // namespace vulser::scenario
