// Another program of the user's on the in-memory desktop: it finds windows
// and sends or posts them what any program can, and makes windows of its
// own of any class, but injects no code and reads no other process's memory.
#pragma once

#include "enter/box_state.h"
#include "sim/sim_windows.h"

#include <cstdint>
#include <string>

namespace vulser::sim {

class SimDesktop;
class SimProgram;

class SimStrangers {
 public:
  explicit SimStrangers(SimDesktop& desktop) : desktop_(desktop) {}

  // Asks our engine in the client to watch the box for the controller given,
  // or to stop, with a number of the stranger's choosing.
  bool Watch(Hwnd box, Hwnd controller, std::uint32_t number);
  void Unwatch(Hwnd box, Hwnd controller, std::uint32_t number);
  // A write or a message box in the client with a report's token, guessed.
  bool Write(std::uint64_t token, Hwnd window, const std::string& ansi);
  bool ShowMessage(std::uint64_t token);
  // What our program wants of the box, told to the client in the name of
  // its controller with a secret of the stranger's guessing; a report's
  // claim or end, with a token guessed.
  bool Tell(Hwnd box, Hwnd controller, const enter::Secret& secret, const enter::BoxState& state);
  bool Claim(std::uint64_t token);
  // A report of an Enter in the box sent to our program, made up, when the
  // client waits on nothing: whether our program ran its handlers.
  bool Report(SimProgram& ours, Hwnd box, std::uint64_t token);
  // Asks the box whether our subclass there serves the controller, as
  // anyone may.
  bool AsksWatching(Hwnd box, Hwnd controller);
  // A "faded" notice posted to our program, with a key of the stranger's
  // guessing.
  void PostsFaded(SimProgram& ours, std::uint64_t notice);
  // A window of the stranger's own: with the window system's ReuseHandle
  // before it, it may get the handle of a window of ours that is gone.
  Hwnd Window(const std::string& className);

  // What the client sent to windows of strangers (reports, each claimed and
  // written with, as a stranger would, and notices): there must be none.
  int reached = 0;

 private:
  SimDesktop& desktop_;
};

}  // namespace vulser::sim
