// Runs the stand-in chat client and drives it through its control window,
// for the scenario runner and the Windows checks.
#pragma once

#include "standin-client/standin_control.h"

#include <functional>
#include <string>
#include <vector>

namespace vulser::standin {

// A chat line a room received, with how long its Enter took from being
// posted to reaching the box (microseconds; -1 when it was not typed).
struct Line {
  std::string room;
  std::string bytes;
  long long enterMicros = -1;
};

class Driver {
 public:
  // The log goes to a fresh temporary file.
  Driver();
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Starts the client and waits until it takes commands; false on failure.
  bool Start(const std::wstring& program);
  // Asks it to end, then ends it if it does not.
  void Quit();
  bool Running() const { return process_ != nullptr; }
  // The client's process id, 0 when it does not run.
  unsigned long ProcessId() const;

  // Carries out a command (standin_control.h); true when it answered 1.
  bool Command(Command command, const std::string& data);
  // A document on top with children of those classes, in order; a chat
  // room has the client's (kOpen).
  bool Open(const std::string& name, const std::vector<std::string>& classes);
  bool OpenRoom(const std::string& name);
  // Types the bytes into the top document's input box as keystrokes and
  // returns once the box has handled them, running our own messages and
  // `meanwhile` as it waits; false if that takes longer than `seconds`.
  bool Type(const std::string& bytes, double seconds = 30, const std::function<void()>& meanwhile = {});
  std::vector<Line> Received() const;
  // How many typed characters the client has yet to handle: one round trip
  // of a message to its thread. False if it does not answer.
  bool Pending(unsigned long& count);

 private:
  std::wstring log_;
  void* process_ = nullptr;  // HANDLE
  void* control_ = nullptr;  // HWND
  unsigned pendingMessage_ = 0;
};

}  // namespace vulser::standin
