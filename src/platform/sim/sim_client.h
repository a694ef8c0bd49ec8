// Our engine inside the chat client on the in-memory desktop, and what it
// needs there (sim_client_port.cpp): the client's windows, our programs
// beside it, and the simulated clock. Only the desktop's own files use it.
#pragma once

#include "platform/inclient/enter_engine.h"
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
  using Watcher = inclient::Watcher<Handles>;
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

  bool DrawSecret(inclient::Secret& secret);
  bool DrawToken(std::uint64_t& token);
  bool Confirm(inclient::Window controller, inclient::Window box, std::uint32_t number,
               const inclient::Secret& secret);
  bool OpenWatcher(inclient::Window controller, std::uint32_t process, Handles& handles);
  void CloseWatcher(Handles&) {}
  bool OwnerGone(const Handles& handles);
  bool Subclass(inclient::Window box, BoxData&);
  bool StillSubclassed(inclient::Window box, const BoxData&);
  bool IsWindow(inclient::Window window);
  char FirstChar(inclient::Window box);
  inclient::ReadResult ReadBox(inclient::Window box, Text& out);
  void WriteBox(inclient::Window box, std::string_view utf8);
  bool OwnWindow(inclient::Window window);
  void SetText(inclient::Window window, const char* ansi);
  inclient::Answer SendReport(const Watcher& w, std::uint64_t token, inclient::Window box, unsigned waitMs);
  inclient::WaitStep Wait(const Watcher& w, unsigned waitMs);
  bool Hung(const Watcher& w);
  bool Probe(const Watcher& w, unsigned waitMs);
  void PostFaded(const Watcher& w, inclient::Window box);
  std::uint32_t Now();
  void ShowMessage(inclient::Window box, const wchar_t* title, const wchar_t* text);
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
    std::int64_t start_;
  };

  // Drawn at random in the client: here a sequence nobody can count on.
  std::mt19937_64 random{0x7665727365ULL};
};
static_assert(inclient::EnterPort<ClientPort>);

class SimDesktop::Client {
 public:
  explicit Client(SimDesktop& desktop) { engine.port().d = &desktop; }
  inclient::EnterEngine<ClientPort> engine;
};

}  // namespace vulser::sim
