// Our engine inside the chat client on the in-memory desktop, and what it
// needs there (sim_client_port.cpp): the client's windows, our programs
// beside it, and the simulated clock. Only the desktop's own files use it.
#pragma once

#include "enter/engine.h"
#include "platform/sim/sim_desktop.h"

#include <random>
#include <string>
#include <string_view>

namespace vulser::sim {

struct ClientPort {
  SimDesktop* d = nullptr;

  struct Handles {
    std::uint32_t process = 0;
  };
  struct BoxData {};
  using Watcher = enter::Watcher<Handles>;
  class Text {
   public:
    explicit Text(ClientPort& port) : port_(port) {}
    std::string_view View() const { return text_; }
    char* Reserve(std::size_t bytes);
    std::string& Value() { return text_; }

   private:
    ClientPort& port_;
    std::string text_;
  };

  bool DrawSecret(enter::Secret& secret);
  bool DrawToken(std::uint64_t& token);
  enter::Answer Confirm(enter::Window controller, enter::Window box, std::uint32_t number, const enter::Keys& keys);
  bool OpenProgram(enter::Window controller, std::uint32_t process, Handles& handles);
  void CloseProgram(Handles&) {}
  bool ProgramEnded(const Handles& handles);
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

  // One wait of the client's thread on our program, from start to end.
  class Waiting {
   public:
    Waiting(SimDesktop& d, SimDesktop::WaitKind kind, std::uint32_t process, unsigned askedMs);
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

   private:
    SimDesktop& d_;
    SimDesktop::Waited waited_;
    SimDesktop::Waited* outer_;
    std::int64_t start_;
  };

  // Drawn at random in the client: here a sequence nobody can count on.
  std::mt19937_64 random{0x7665727365ULL};
};
static_assert(enter::EnterPort<ClientPort>);

class SimDesktop::Client {
 public:
  explicit Client(SimDesktop& desktop) { engine.port().d = &desktop; }
  enter::EnterEngine<ClientPort> engine;
};

}  // namespace vulser::sim
