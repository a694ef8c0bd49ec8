// What our engine inside the chat client needs of the in-memory desktop (the
// engine's port, as the hook DLL's Win32Port is on Windows): the client's
// windows, our programs beside it, the simulated clock, and the desktop's
// moves while the client's thread waits on one of our programs.
#pragma once

#include "enter/port.h"
#include "platform/window_system.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace vulser::sim {

class SimDesktop;
class SimProgram;

// The client's thread waiting on one of our programs: a report sent and not
// yet answered, a step of the wait for a report's handlers, a watch sent
// back to be confirmed. Meanwhile the rest of the desktop moves.
enum class WaitKind { kReport, kHandlers, kConfirm };
struct Pause {
  WaitKind kind;
  std::int64_t deadline;  // microseconds on the desktop's clock
  SimProgram* program;    // the one waited on
};
// Each such wait, once over: what the client asked for, in milliseconds,
// how long it took, and how long of that went to waits within it (the
// client's thread serves other programs' requests meanwhile, and they may
// wait on a program of ours too).
struct Waited {
  WaitKind kind;
  std::uint32_t process;
  unsigned askedMs;
  double tookMs;
  double nestedMs;
};

struct SimPort {
  SimDesktop* d = nullptr;

  struct Handles {
    std::uint32_t process = 0;
  };
  struct BoxData {};
  using Watcher = enter::Watcher<Handles>;
  class Text {
   public:
    explicit Text(SimPort& port) : port_(port) {}
    std::string_view View() const { return text_; }
    char* Reserve(std::size_t bytes);
    std::string& Value() { return text_; }

   private:
    SimPort& port_;
    std::string text_;
  };

  bool DrawSecret(enter::Secret& secret);
  bool DrawToken(std::uint64_t& token);
  enter::Answer Confirm(enter::Window controller, enter::Window box, std::uint32_t number, const enter::Keys& keys);
  bool OpenProgram(enter::Window controller, std::uint32_t process, Handles& handles);
  void CloseProgram(Handles&) {}
  bool ProgramEnded(const Handles& handles) const;
  bool StillTheirs(enter::Window window, std::uint32_t process);
  bool Subclass(enter::Window box, BoxData&);
  bool StillSubclassed(enter::Window box, const BoxData&);
  bool IsWindow(enter::Window window);
  char FirstChar(enter::Window box);
  enter::ReadResult ReadBox(enter::Window box, Text& out);
  void WriteBox(enter::Window box, std::string_view utf8);
  bool OwnWindow(enter::Window window);
  void SetText(enter::Window window, const char* ansi);
  enter::Answer SendReport(const Watcher& w, std::uint64_t token, enter::Window box, unsigned waitMs);
  enter::WaitStep Wait(const Watcher& w, unsigned waitMs);
  bool Hung(const Watcher& w);
  void PostFaded(const Watcher& w);
  void PostFrozen(enter::Window controller, std::uint64_t token);
  std::uint32_t Now();
  void ShowMessage(enter::Window box, const wchar_t* title, const wchar_t* text);
  void Trace(const char* event);

  // Drawn at random in the client: here a sequence nobody can count on.
  std::mt19937_64 random{0x7665727365ULL};
};
static_assert(enter::EnterPort<SimPort>);

}  // namespace vulser::sim
