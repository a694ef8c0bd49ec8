// The in-memory desktop's windows: a tree of records with a class, a text
// and the process that owns each, under wide handles that the window system
// may give again once a window is gone.
#pragma once

#include "platform/window_system.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vulser::sim {

using platform::Hwnd;

// Who owns a window: the chat client, a program of ours (its process), or
// another program of the user's.
inline constexpr std::uint32_t kClientProcess = 1;
inline constexpr std::uint32_t kStrangerProcess = 7;
inline constexpr std::uint32_t kFirstProgramProcess = 4242;

class SimWindows {
 public:
  // The desktop's own window is there from the start.
  SimWindows();

  // A new window on top of its siblings; parent 0 makes it top-level. Of
  // the process given, or else of its parent's; a top-level one of the
  // client's.
  Hwnd Add(Hwnd parent, std::string className, std::uint32_t process = 0);
  // Destroys the window and everything under it, each after its last
  // message (`lastMessage`, which runs for each first).
  void Remove(Hwnd window);
  std::function<void(Hwnd)> lastMessage;
  // The next window of the gone window's class gets its handle again, as
  // the window system may hand out a freed handle.
  void ReuseHandle(Hwnd gone);

  bool IsWindow(Hwnd window) const { return records_.count(window) != 0; }
  // The process whose window it is; 0 when it is gone.
  std::uint32_t ProcessOf(Hwnd window) const;
  // Which window this is, whatever its handle; 0 when it is gone.
  std::uint64_t Made(Hwnd window) const;
  Hwnd Parent(Hwnd window) const;
  // Its children, top first.
  const std::vector<Hwnd>& Children(Hwnd window) const;
  // The child goes on top of its siblings.
  void ToTop(Hwnd window);
  // The window's text, as its bytes.
  std::string Text(Hwnd window) const;
  void SetText(Hwnd window, std::string bytes);

  // The look-ups of the window system (platform/window_system.h).
  Hwnd FindWindowA(const char* className) const;
  Hwnd FindWindowExA(Hwnd parent, Hwnd childAfter, const char* className) const;
  Hwnd GetWindow(Hwnd window, unsigned command) const;
  int GetClassNameA(Hwnd window, char* buffer, int size) const;
  const std::string& ClassOf(Hwnd window) const;

 private:
  struct Record {
    Hwnd parent = 0;
    std::string className;
    std::vector<Hwnd> children;  // z-order, top first
    std::string text;
    std::uint32_t process = kClientProcess;
    std::uint64_t made = 0;
  };
  std::vector<Hwnd>& SiblingsOf(Hwnd parent);

  std::unordered_map<Hwnd, Record> records_;
  std::vector<Hwnd> topLevel_;
  Hwnd nextHandle_;
  std::uint64_t made_ = 0;
  std::vector<std::pair<Hwnd, std::string>> reuse_;  // freed handles to give again, with their class
  std::map<Hwnd, std::string> goneClass_;
};

}  // namespace vulser::sim
