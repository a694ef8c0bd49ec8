// An in-memory desktop: a window tree, the chat client's windows and
// behaviour, our code inside the client (the same engine the hook DLL
// runs), our programs beside it (sim_program.h), and simulated time. Tests
// and vulser-scenario run the program's logic on it; nothing here touches a
// real window system.
#pragma once

#include "enter/box_state.h"
#include "platform/message_hook.h"
#include "platform/sim/sim_program.h"
#include "platform/window_system.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vulser::sim {

using platform::Hwnd;
struct ClientPort;
class SimProgram;

class SimDesktop final : public platform::WindowSystem, public platform::EventLoop, public platform::HookFactory {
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

  // Who owns a window: the chat client, a program of ours (its process), or
  // another program of the user's.
  static constexpr std::uint32_t kClientProcess = 1;
  static constexpr std::uint32_t kStrangerProcess = 7;
  static constexpr std::uint32_t kFirstProgramProcess = 4242;
  // A new window on top of its siblings; parent 0 makes it top-level. Of
  // its parent's process, or of the one given; a top-level one of the
  // client's by default.
  Hwnd AddWindow(Hwnd parent, std::string className, std::uint32_t process = 0);
  // Destroys the window and everything under it.
  void RemoveWindow(Hwnd window);
  bool IsWindow(Hwnd window) const { return windows_.count(window) != 0; }
  // The process whose window it is; 0 when it is gone.
  std::uint32_t ProcessOf(Hwnd window) const;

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
  // Our program's hooks, for the first program of ours (Program()): the
  // chat client runs our engine on the boxes they watch and reports to our
  // program, one process beside the client.
  std::unique_ptr<platform::MessageHook> CreateHook(const std::string& name) override;
  std::optional<bool> WriteForEnter(Hwnd window, const char* ansi) override;
  std::optional<bool> ShowMessageForEnter(const std::string& text, const std::string& title) override;
  // Which of our hooks hears a report first when several watch one box.
  void PutHookFirst(const platform::MessageHook& hook);
  // The first program of ours: stopped (it takes no message until it goes
  // on), going on (it takes at once what waited for it), or ended (killed).
  void StopProgram();
  void ContinueProgram();
  void EndProgram();
  // Each event of an Enter inside the client, as the hook DLL's test build
  // records them.
  std::function<void(const std::string&)> trace;

  // --- our programs ---
  // The first program of ours, there from the start; another one started,
  // with its own controller window and process, as after a kill.
  SimProgram& Program() { return *programs_.front(); }
  SimProgram& StartProgram();
  // Ours whose controller window this is (none once the window is gone;
  // the newest where a handle came back), or whose process it is.
  SimProgram* ProgramAt(Hwnd controller);
  SimProgram* ProgramOf(std::uint32_t process);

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
  bool StrangerTell(Hwnd box, const enter::Secret& secret, const enter::BoxState& state);
  bool StrangerClaim(std::uint64_t token);
  // A report of an Enter in the box sent to our first program, made up:
  // whether our program ran its handlers.
  bool StrangerReport(Hwnd box, std::uint64_t token);
  // Asks the box whether our subclass there serves the controller, as
  // anyone may.
  bool StrangerAsksWatching(Hwnd box, Hwnd controller);
  // A "faded" notice posted to our first program, with a key of the
  // stranger's guessing.
  void StrangerPostsFaded(std::uint64_t notice);
  // A window of the stranger's own, of any class: with ReuseHandle before
  // it, it may get the handle of a window of ours that is gone.
  Hwnd StrangerWindow(const std::string& className);
  // What the client sent to windows of strangers: reports (each claimed
  // and written with, as a stranger would) and notices.
  int SentToStrangers() const { return sentToStrangers_; }
  // The box's last message (WM_NCDESTROY), as the window system sends it
  // when the box goes, or as anyone may send it to a box that lives on.
  void SendLastMessage(Hwnd box);
  // Another add-on of the client that subclassed the box before us puts
  // back the procedure it found: ours no longer gets the box's messages.
  void AddOnPutsBackWhatItFound(Hwnd box);
  Hwnd ControllerWindow();

  // --- the client's thread waiting on one of our programs ---
  // A report sent and not yet answered, a step of the wait for a report's
  // handlers, a probe. Meanwhile the rest of the desktop moves: by default
  // the program takes its next step, or, when it cannot, time passes to
  // the deadline. `meanwhile`, when set, decides instead, one move per call:
  // it should let time pass (Pass) when nothing else is to happen. The
  // client's waits are a report sent and not yet answered, a step of the
  // wait for a report's handlers, and a watch sent back to be confirmed.
  enum class WaitKind { kReport, kHandlers, kConfirm };
  struct Pause {
    WaitKind kind;
    std::int64_t deadline;  // microseconds on the desktop's clock
    SimProgram* program;    // the one waited on
  };
  std::function<void(const Pause&)> meanwhile;
  // Each such wait, once over: what the client asked for, in milliseconds,
  // how long it took, and how long of that went to waits within it (the
  // client's thread serves other programs' requests meanwhile, and they
  // may wait on a program of ours too).
  struct Waited {
    WaitKind kind;
    std::uint32_t process;
    unsigned askedMs;
    double tookMs;
    double nestedMs;
  };
  std::function<void(const Waited&)> waited;
  // Messages sent to the client's thread that it served (from our programs
  // or from strangers).
  std::uint64_t Served() const { return served_; }

  // --- what the window system may do to the client's calls ---
  // The next so many draws of a secret or token, reads of a box, blocks of
  // memory, subclassings, openings of our program's process fail.
  int failedDraws = 0, failedReads = 0, failedBlocks = 0, failedSubclasses = 0, failedOpens = 0;
  // The next window of the gone window's class gets its handle again, as
  // the window system may hand out a freed handle.
  void ReuseHandle(Hwnd gone);
  // Keys that our engine passed on to a box after the box was gone (or to
  // a new window that got its handle meanwhile).
  int KeysToGoneBoxes() const { return keysToGoneBoxes_; }
  // Times the client's thread kept waiting on a program that had ended,
  // again and again with no time passing, as a thread that spins for ever
  // would; time then goes on, so that the run ends.
  int ClientSpins() const { return spins_; }

  // --- time and events ---
  double Now() override;
  void DoEvents() override;
  void WaitForEvents(double deadline) override;
  // Lets simulated time pass: due timers fire and pending events run.
  void Wait(double seconds);
  // Only the clock moves, nothing runs: time passing while the client's
  // thread waits. Never backwards.
  void Pass(std::int64_t micros);
  std::int64_t NowMicros() const { return now_; }
  // The due timers of the program fire now, as its own thread runs them
  // whatever the client's thread is doing.
  void RunTimersOf(const SimProgram& program);
  // Runs `action` once when the clock reaches `time`.
  void At(double time, std::function<void()> action);
  // Off until enabled; a program's timers run only while it runs (none:
  // always).
  int AddTimer(std::function<void()> tick, const SimProgram* owner = nullptr);
  void SetTimer(int id, bool enabled, double intervalSeconds);
  bool TimerEnabled(int id) const;
  void RemoveTimer(int id);

  // Every notable thing that happens, as one line of text (for transcripts).
  std::function<void(const std::string&)> log;

 private:
  class Client;
  friend struct ClientPort;
  friend class SimProgram;
  enum class Role { Plain, Display, Input };
  struct WindowRecord {
    Hwnd parent = 0;
    std::string className;
    std::vector<Hwnd> children;  // z-order, top first
    std::string text;
    Role role = Role::Plain;
    Hwnd document = 0;
    int overReport = 0;
    bool subclassed = false;  // our engine's subclass is on it
    std::uint64_t made = 0;   // which window this is, whatever its handle
    std::uint32_t process = kClientProcess;
  };
  struct Timer {
    std::function<void()> tick;
    const SimProgram* owner = nullptr;
    bool enabled = false;
    bool running = false;
    std::int64_t interval = 0, due = 0;  // microseconds
  };

  std::vector<Hwnd>& SiblingsOf(Hwnd parent);
  Hwnd ChildWithRole(Hwnd document, Role role) const;
  void Note(const std::string& line);
  // A message to a window, as the window system hands it over.
  std::intptr_t Dispatch(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
  void HandleChar(Hwnd box, std::uint32_t ch);
  void ClientChar(Hwnd box, std::uint32_t ch);
  bool OfClient(Hwnd window) const;
  bool Runs(const SimProgram* owner) const;
  void RunTimers(const SimProgram* only);
  // One move of the desktop while the client's thread waits.
  void Meanwhile(const Pause& pause);

  // What the client's thread serves, sent by our programs (sim_program.cpp)
  // or by strangers: our engine's calls.
  bool ClientWatch(Hwnd box, Hwnd controller, std::uint32_t process, std::uint32_t number);
  void ClientUnwatch(Hwnd box, Hwnd controller, std::uint32_t number);
  bool ClientWatching(Hwnd box, Hwnd controller);
  bool ClientTell(Hwnd box, Hwnd controller, const enter::Secret& secret, std::uint64_t serial,
                  const enter::BoxState& state);
  bool ClientClaim(std::uint64_t token);
  bool ClientDone(std::uint64_t token);
  bool ClientWrite(std::uint64_t token, Hwnd window, const char* ansi);
  bool ClientShowMessage(std::uint64_t token, const std::function<void()>& show);
  // A program of ours sends back the token of a wait it was late for.
  bool ClientThawed(std::uint64_t token);

  std::unordered_map<Hwnd, WindowRecord> windows_;
  std::vector<Hwnd> topLevel_;
  Hwnd nextHandle_;
  std::uint64_t made_ = 0;
  std::vector<std::pair<Hwnd, std::string>> reuse_;  // freed handles to give again, with their class
  std::map<Hwnd, std::string> goneClass_;
  Hwnd frame_ = 0, mdi_ = 0;
  std::map<std::string, Hwnd> documents_;
  std::vector<std::string> received_;
  std::unique_ptr<Client> client_;  // our engine in the chat client
  std::vector<std::unique_ptr<SimProgram>> programs_;  // ours, in the order started
  std::uint64_t served_ = 0;
  int waiting_ = 0;  // waits of the client's thread under way
  Waited* innermost_ = nullptr;
  int idle_ = 0;     // moves in a row that changed nothing
  int keysToGoneBoxes_ = 0;
  int sentToStrangers_ = 0;
  int spins_ = 0;
  int goneInARow_ = 0;
  std::int64_t goneAt_ = -1;
  const std::function<void()>* showing_ = nullptr;  // the message box the client shows now
  std::int64_t now_ = 0;         // microseconds
  std::map<int, Timer> timers_;
  int nextTimer_ = 1;
  std::multimap<std::int64_t, std::function<void()>> scheduled_;
};

}  // namespace vulser::sim
