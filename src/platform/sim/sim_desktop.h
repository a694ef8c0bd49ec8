// An in-memory desktop: a window tree, the chat client's windows and
// behaviour, our code inside the client (the same engine the hook DLL
// runs), our program's side of the hooks, and simulated time. Tests and
// vulser-scenario run the program's logic on it; nothing here touches a real
// window system.
#pragma once

#include "platform/hook_controller.h"
#include "platform/message_hook.h"
#include "platform/window_system.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace vulser::sim {

using platform::Hwnd;
struct ClientPort;

class SimDesktop final : public platform::WindowSystem,
                         public platform::EventLoop,
                         public platform::HookFactory,
                         private platform::HookChannel {
 public:
  SimDesktop();
  ~SimDesktop() override;

  // --- window system ---
  Hwnd FindWindowA(const char* className) override;
  Hwnd FindWindowExA(Hwnd parent, Hwnd childAfter, const char* className) override;
  Hwnd GetWindow(Hwnd window, unsigned command) override;
  int GetClassNameA(Hwnd window, char* buffer, int size) override;
  std::intptr_t SendMessageA(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
  std::string ToAnsi(std::string_view utf8) override;
  std::string FromAnsi(std::string_view ansi) override;

  // A new window on top of its siblings; parent 0 makes it top-level.
  Hwnd AddWindow(Hwnd parent, std::string className);
  // Destroys the window and everything under it.
  void RemoveWindow(Hwnd window);
  bool IsWindow(Hwnd window) override { return windows_.count(window) != 0; }

  // --- the chat client ---
  void StartClient();
  void QuitClient();  // all its windows go
  // A document window on top of the MDI client, with children of the given
  // classes in order. Its first "RICHCNTL" shows what the document receives;
  // the second is an input box that sends its text on Enter.
  Hwnd OpenDocument(const std::string& name, const std::vector<std::string>& childClasses);
  Hwnd OpenRoom(const std::string& name);  // display, input box, member list, button
  void CloseDocument(const std::string& name);
  void BringDocumentToTop(const std::string& name);
  Hwnd Document(const std::string& name) const;  // 0 if not open
  Hwnd TopDocument() const;
  Hwnd TopChatRoom() const;  // the topmost document with an input box
  Hwnd InputBoxOf(Hwnd document) const;
  Hwnd DisplayOf(Hwnd document) const;

  // Every line the documents received, in order, as the client's bytes.
  const std::vector<std::string>& Received() const { return received_; }
  std::string Text(Hwnd window) const;  // bytes
  void SetText(Hwnd window, std::string bytes);  // as the user would, no hooks
  // The box answers WM_GETTEXTLENGTH with `extra` bytes more than it copies.
  void SetOverReport(Hwnd box, int extra);

  // --- hooks ---
  // Our program's hooks: the chat client runs our engine on the boxes they
  // watch and reports to our program, one process beside the client.
  std::unique_ptr<platform::MessageHook> CreateHook(const std::string& name) override;
  // Which of our hooks hears a report first when several watch one box.
  void PutHookFirst(const platform::MessageHook& hook);
  // Our program's process: stopped (it takes no message until it goes
  // on), going on, or ended (killed).
  void StopProgram();
  void ContinueProgram();
  void EndProgram();
  // A message box of our program: while our handlers run for a report, it
  // shows in the client, as our engine there allows (once per report);
  // otherwise as our own. `show` is the box, shown and read.
  void ShowMessage(const std::function<void()>& show);
  // Each event of an Enter inside the client, as the hook DLL's test build
  // records them.
  std::function<void(const std::string&)> trace;

  // --- another program of the user's, which finds windows and sends them
  // requests, as any program can ---
  // Asks our engine in the client to watch the box for the controller given,
  // or to stop, with a number of the stranger's choosing.
  bool StrangerWatch(Hwnd box, Hwnd controller, std::uint32_t number);
  void StrangerUnwatch(Hwnd box, Hwnd controller, std::uint32_t number);
  // A write or a message box in the client with a report's token, guessed.
  bool StrangerWrite(std::uint64_t token, Hwnd window, const std::string& ansi);
  bool StrangerShowMessage(std::uint64_t token);
  // What our program wants of the box, told to the client with a secret of
  // the stranger's guessing; a report's claim or end, with a token guessed.
  bool StrangerTell(Hwnd box, const inclient::Secret& secret, const inclient::BoxState& state);
  bool StrangerClaim(std::uint64_t token);
  // A report of an Enter in the box sent to our program, made up: whether
  // our program ran its handlers.
  bool StrangerReport(Hwnd box, std::uint64_t token);
  // The box's last message (WM_NCDESTROY), as the window system sends it
  // when the box goes, or as anyone may send it to a box that lives on.
  void SendLastMessage(Hwnd box);
  // Another add-on of the client that subclassed the box before us puts
  // back the procedure it found: ours no longer gets the box's messages.
  void AddOnPutsBackWhatItFound(Hwnd box);
  Hwnd ControllerWindow() const { return controller_window_; }

  // --- time and events ---
  double Now() override;
  void DoEvents() override;
  void WaitForEvents(double deadline) override;
  // Lets simulated time pass: due timers fire and pending events run.
  void Wait(double seconds);
  // Runs `action` once when the clock reaches `time`.
  void At(double time, std::function<void()> action);
  int AddTimer(std::function<void()> tick);  // off until enabled
  void SetTimer(int id, bool enabled, double intervalSeconds);
  bool TimerEnabled(int id) const;
  void RemoveTimer(int id);

  // Every notable thing that happens, as one line of text (for transcripts).
  std::function<void(const std::string&)> log;

 private:
  class Client;
  friend struct ClientPort;
  enum class Role { Plain, Display, Input };
  struct Window {
    Hwnd parent = 0;
    std::string className;
    std::vector<Hwnd> children;  // z-order, top first
    std::string text;
    Role role = Role::Plain;
    Hwnd document = 0;
    int overReport = 0;
    bool subclassed = false;  // our engine's subclass is on it
  };
  struct Timer {
    std::function<void()> tick;
    bool enabled = false;
    bool running = false;
    std::int64_t interval = 0, due = 0;  // microseconds
  };

  std::vector<Hwnd>& SiblingsOf(Hwnd parent);
  Hwnd ChildWithRole(Hwnd document, Role role) const;
  void Note(const std::string& line);
  void HandleChar(Hwnd box, std::uint32_t ch);
  void ClientChar(Hwnd box, std::uint32_t ch);
  bool OfClient(Hwnd window) const;
  void DeliverPosted();

  // The channel of our program's hooks to the client.
  bool Watch(Hwnd box, std::uint32_t number) override;
  void Unwatch(Hwnd box, std::uint32_t number) override;
  bool StillWatched(Hwnd box) override;
  bool DrawNumber(std::uint32_t& number) override;
  bool Tell(Hwnd box, const inclient::Secret& secret, std::uint64_t serial, const inclient::BoxState& state) override;
  // Our program's side of a report: claimed from the client, then its
  // handlers run while the client waits, and the client told they are done.
  bool TakeReport(Hwnd box, std::uint64_t token);
  bool RunTakenReport();

  std::unordered_map<Hwnd, Window> windows_;
  std::vector<Hwnd> topLevel_;
  Hwnd nextHandle_;
  Hwnd frame_ = 0, mdi_ = 0;
  std::map<std::string, Hwnd> documents_;
  std::vector<std::string> received_;
  enum class Program { kRunning, kStopped, kEnded };
  Program program_ = Program::kRunning;
  std::int64_t stoppedAt_ = 0;
  Hwnd controller_window_ = 0;  // our program's controller
  std::vector<std::pair<Hwnd, std::uint64_t>> taken_;  // reports whose handlers have yet to run
  std::unique_ptr<Client> client_;  // our engine in the chat client
  platform::HookController controller_{*this};
  std::vector<std::function<void()>> posted_;  // to our program, in order
  std::mt19937 numbers_{20261214};  // the attach numbers, which nobody else knows
  const std::function<void()>* showing_ = nullptr;  // the message box the client shows now
  std::int64_t now_ = 0;         // microseconds
  std::map<int, Timer> timers_;
  int nextTimer_ = 1;
  std::multimap<std::int64_t, std::function<void()>> scheduled_;
};

}  // namespace vulser::sim
