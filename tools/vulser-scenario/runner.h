// Plays scenario files, each on a fresh stage (the in-memory desktop, or on
// Windows real windows with the stand-in client and, if given, the real
// program), and checks their expectations. The format is described in
// docs/scenarios.md.
#pragma once

#include "chat/chat_bridge.h"
#include "hooks/program.h"
#include "sim/sim_desktop.h"
#include "sim/sim_toolkit.h"
#include "stage.h"
#include "test-store/memory_store.h"
#include "ui/vulse.h"

#include <deque>
#include <functional>
#include <exception>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vulser::real {
class RealApp;
}

namespace vulser::scenario {

// A line the runner cannot read.
struct BadStep {
  std::string why;
};
// An expectation that did not hold.
struct Mismatch {
  std::string expected, actual;
};
// A step this stage cannot play: it is skipped and listed, never passed.
struct Unplayable {
  std::string why;
};

// Words of the steps: a colour RRGGBB, its text for comparing, a button.
Colour ParseColour(const std::string& word);
std::string ColourText(Colour colour);
platform::MouseButton ParseButton(const std::string& word);
// The swatches with visible sliders ("1 3"); one with only some of its three
// visible shows as "K?"; "none" for none.
std::string ShownSliders(const std::function<bool(const char* slider)>& visible);
// `fields` words, then the rest of the text (which may be empty or hold
// blanks): KEY VALUE NAME and KEY NAME of the store steps.
std::vector<std::string> SplitFields(const std::string& text, std::size_t fields);

class Runner {
 public:
  // hookFirst names the hook object that hears a message first ("" for the
  // desktop's default order). With a stand-in client's path (Windows only),
  // the chat client and the hooks are real and waits take real time; the
  // toolbar stays in memory.
  // With the program's path as well, the toolbar is the real program, looked
  // at and driven from outside.
  explicit Runner(std::ostream& transcript, std::string hookFirst = "", const std::string& standin = "",
                  const std::string& app = "");
  ~Runner();

  // Runs one step. Throws BadStep or Mismatch.
  void Step(const std::string& line);
  // The steps that could not be played on this stage, in order.
  const std::vector<std::string>& Skipped() const { return skipped_; }
  // How many expectations were played (and held) on this stage.
  int Played() const { return played_; }

  // Turns the escapes \r \n \t \\ \uXXXX into characters (UTF-8).
  static std::string Unescape(std::string_view text);

 private:
  enum class Takes { Nothing, Words, Text };
  using Handler = std::function<void(const std::vector<std::string>& words, const std::string& text)>;
  struct Command {
    Takes takes;
    std::size_t words;  // how many words it takes (Words only)
    Handler run;
  };
  void Add(const std::string& key, Takes takes, std::size_t words, Handler run);
  // Throws Unplayable unless the stage is the in-memory desktop.
  void NeedsSimulation();
  // The step tables, a file each.
  void AddChatSteps();     // chat_steps.cpp
  void AddToolbarSteps();  // toolbar_steps.cpp
  void AddStoreSteps();    // store_steps.cpp
#ifdef _WIN32
  // In place of some of those, the same steps against the real program,
  // seen from outside: its start, toolbar and hooks (real_toolbar_steps.cpp)
  // and its dialogs (real_dialog_steps.cpp).
  void AddRealAppSteps(const std::string& app);
  void AddRealToolbarSteps();
  void AddRealHookSteps();
  void AddRealDialogSteps();
#endif
  // Throws Unplayable once the colours came from a random value that could
  // not be forced (on the real program).
  void NeedKnownColours();
  // What the store steps read and write: the in-memory toolbar's store, or
  // the one the real program keeps its fades in.
  teststore::TestStore& StepStore() { return realStore_ ? *realStore_ : store_; }
  ui::Vulse& App();
  sim::SimForm& Toolbar();

  platform::MessageHook& HookNamed(const std::string& name);
  void Expect(const std::string& expected, const std::string& actual);
  double Number(const std::string& word);
  // Seconds from 0 to a year; a whole number in [lowest, highest].
  double Seconds(const std::string& word);
  int Integer(const std::string& word, long long lowest, long long highest);
  // Screen coordinates, as far as any desktop reaches.
  static constexpr long long kScreenReach = 1 << 20;

  std::ostream& out_;
  sim::SimDesktop desktop_;  // the toolbar's toolkit and timers, and the default stage
  std::unique_ptr<Stage> stage_;
  chat::ChatBridge chat_;
  sim::SimToolkit toolkit_{desktop_, desktop_.FirstProgram()};
  teststore::MemoryStore store_;
  std::unique_ptr<teststore::TestStore> realStore_;
  bool coloursUnknown_ = false;  // a random value could not be forced
  std::unique_ptr<hooks::Program> program_;
  ui::Vulse* app_ = nullptr;
  std::map<std::string, std::unique_ptr<platform::MessageHook>> hooks_;  // recorders, until the app runs
  std::map<std::string, int> reports_;
  std::map<std::string, Command> commands_;
  std::string hookFirst_;
  std::vector<std::string> skipped_;
  int played_ = 0;
  std::exception_ptr later_;  // what a step run by `after` threw
  std::deque<std::string> laterSteps_;  // steps of `after` that are due
  bool runningLater_ = false;
  void RunLaterSteps();
#ifdef _WIN32
  std::unique_ptr<real::RealApp> realApp_;
  std::map<std::string, platform::MouseButton> pressed_;
#endif
};

// What RunFile returns besides 0 (every expectation held): an expectation
// failed; a line could not be read; no expectation could be played on this
// stage, so the file checked nothing (CTest's code for a test not run).
inline constexpr int kFailed = 1, kUnreadable = 2, kNotRun = 77;

// Runs every step of a file; returns 0 or one of the codes above, printing
// file:line and why for a failure or an unreadable line.
int RunFile(const std::string& path, std::ostream& transcript, std::ostream& errors,
            const std::string& hookFirst = "", const std::string& standin = "", const std::string& app = "");

}  // namespace vulser::scenario
