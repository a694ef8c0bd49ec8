// The chat client on the in-memory desktop: its frame, its documents and
// chat rooms, what the rooms receive, the way its boxes take text and keys,
// and our engine inside it (the same the hook DLL runs, on SimPort), with
// what the client's thread serves our programs and strangers, and what the
// window system may do to its calls.
#pragma once

#include "enter/box_state.h"
#include "enter/engine.h"
#include "sim/sim_port.h"
#include "sim/sim_windows.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vulser::sim {

class SimDesktop;

class SimClient {
 public:
  explicit SimClient(SimDesktop& desktop);

  void Start();
  void Quit();  // all its windows go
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
  Hwnd RoomBoxOf(Hwnd document) const;
  Hwnd TopRoomBox() const { return RoomBoxOf(TopChatRoom()); }  // where the user types
  Hwnd DisplayOf(Hwnd document) const;
  bool Owns(Hwnd window) const;

  // Every line the documents received, in order, as the client's bytes.
  const std::vector<std::string>& Received() const { return received_; }
  // The box answers WM_GETTEXTLENGTH with `extra` bytes more than it copies.
  void SetOverReport(Hwnd box, int extra);

  // A message to one of its windows, as the window system hands it over;
  // one that another program sends while the client's thread waits is
  // served there (counted as such).
  std::intptr_t Dispatch(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
  std::intptr_t Serve(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    ++served_;
    return Dispatch(window, message, wParam, lParam);
  }

  // What its thread serves, sent by our programs or by strangers: our
  // engine's calls, each counted.
  bool Watch(Hwnd box, Hwnd controller, std::uint32_t process, std::uint32_t number);
  void Unwatch(Hwnd box, Hwnd controller, std::uint32_t number);
  bool Watching(Hwnd box, Hwnd controller);
  bool Tell(Hwnd box, Hwnd controller, const enter::Secret& secret, std::uint64_t serial, const enter::BoxState& state);
  bool Claim(std::uint64_t token);
  bool Done(std::uint64_t token);
  bool Write(std::uint64_t token, Hwnd window, const char* ansi);
  // The message box a report's handlers asked for, shown by `show`.
  bool ShowMessage(std::uint64_t token, const std::function<void()>& show);
  bool Thawed(std::uint64_t token);
  std::uint64_t Served() const { return served_; }
  // What the engine holds, asked of no thread (for tests): whether it
  // watches the box for the controller.
  bool WatchesFor(Hwnd box, Hwnd controller) const { return engine_.Watching(box, controller); }
  // Whether our engine's subclass is on the box, and the box's last message
  // (WM_NCDESTROY), as the window system sends it when the box goes, or as
  // anyone may send it to a box that lives on.
  bool Subclassed(Hwnd box) const { return subclassed_.count(box) != 0; }
  void SendLastMessage(Hwnd box);
  // A window of the desktop goes: its last message, and what the client
  // kept of it.
  void Goes(Hwnd window);
  // Another add-on of the client that subclassed the box before us puts
  // back the procedure it found: ours no longer gets the box's messages.
  void AddOnPutsBackWhatItFound(Hwnd box) { subclassed_.erase(box); }

  // Each event of an Enter inside the client, as the hook DLL's test build
  // records them.
  std::function<void(const std::string&)> trace;
  // What the window system may do to its calls: the next so many draws of a
  // secret or token, reads of a box, blocks of memory, subclassings,
  // openings of our program's process fail.
  int failedDraws = 0, failedReads = 0, failedBlocks = 0, failedSubclasses = 0, failedOpens = 0;
  // Keys that our engine passed on to a box after the box was gone (or to
  // a new window that got its handle meanwhile).
  int KeysToGoneBoxes() const { return keysToGoneBoxes_; }
  // Times its thread kept waiting on a program that had ended, again and
  // again with no time passing, as a thread that spins for ever would; time
  // then goes on, so that the run ends.
  int Spins() const { return spins_; }

  // For the port: a box is subclassed; one wait on a program that has
  // ended, with the time asked for it; the message box being shown.
  void SetSubclassed(Hwnd box) { subclassed_.insert(box); }
  void WaitedOnAnEnded(unsigned waitMs);
  void ShowingMessage() const;

 private:
  enum class Role { Display, Input };
  struct Box {
    Role role;
    Hwnd document;
    int overReport = 0;
  };
  Hwnd ChildWithRole(Hwnd document, Role role) const;
  void HandleChar(Hwnd box, std::uint32_t ch);
  void TypedChar(Hwnd box, std::uint32_t ch);

  SimDesktop& desktop_;
  SimWindows& windows_;
  enter::EnterEngine<SimPort> engine_;
  Hwnd frame_ = 0, mdi_ = 0;
  std::map<std::string, Hwnd> documents_;
  std::map<Hwnd, Box> boxes_;
  std::set<Hwnd> subclassed_;
  std::vector<std::string> received_;
  std::uint64_t served_ = 0;
  int keysToGoneBoxes_ = 0;
  int spins_ = 0;
  int goneInARow_ = 0;
  std::int64_t goneAt_ = -1;
  const std::function<void()>* showing_ = nullptr;
};

}  // namespace vulser::sim
