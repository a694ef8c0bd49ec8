#include "sim/sim_windows.h"

#include "text/ascii.h"

#include <algorithm>
#include <cstring>

namespace vulser::sim {

namespace {

const std::vector<Hwnd> kNone;
const std::string kNoClass;

}  // namespace

// Handles are wide on purpose: anything that squeezes one into 32 bits breaks.
SimWindows::SimWindows() : nextHandle_((Hwnd{1} << (sizeof(Hwnd) * 8 - 16)) + 0x10010) { Add(0, platform::kDesktopClass); }

std::vector<Hwnd>& SimWindows::SiblingsOf(Hwnd parent) { return parent == 0 ? topLevel_ : records_.at(parent).children; }

Hwnd SimWindows::Add(Hwnd parent, std::string className, std::uint32_t process) {
  Hwnd h = 0;
  const auto again = std::find_if(reuse_.begin(), reuse_.end(), [&](const auto& r) { return r.second == className; });
  if (again != reuse_.end()) {
    h = again->first;
    reuse_.erase(again);
  } else {
    h = nextHandle_;
    nextHandle_ += 4;
  }
  const std::uint32_t owner = process != 0 ? process : parent != 0 ? records_.at(parent).process : kClientProcess;
  Record& w = records_[h];
  w.made = ++made_;
  w.parent = parent;
  w.className = std::move(className);
  w.process = owner;
  auto& siblings = SiblingsOf(parent);
  siblings.insert(siblings.begin(), h);
  return h;
}

void SimWindows::Remove(Hwnd window) {
  const auto it = records_.find(window);
  if (it == records_.end()) return;
  for (const Hwnd child : std::vector<Hwnd>(it->second.children)) Remove(child);
  if (lastMessage) lastMessage(window);
  auto& siblings = SiblingsOf(it->second.parent);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  goneClass_[window] = it->second.className;
  records_.erase(window);
}

void SimWindows::ReuseHandle(Hwnd gone) {
  const auto it = goneClass_.find(gone);
  if (it != goneClass_.end() && !IsWindow(gone)) reuse_.emplace_back(gone, it->second);
}

std::uint32_t SimWindows::ProcessOf(Hwnd window) const {
  const auto it = records_.find(window);
  return it == records_.end() ? 0 : it->second.process;
}

std::uint64_t SimWindows::Made(Hwnd window) const {
  const auto it = records_.find(window);
  return it == records_.end() ? 0 : it->second.made;
}

Hwnd SimWindows::Parent(Hwnd window) const {
  const auto it = records_.find(window);
  return it == records_.end() ? 0 : it->second.parent;
}

const std::vector<Hwnd>& SimWindows::Children(Hwnd window) const {
  const auto it = records_.find(window);
  return it == records_.end() ? kNone : it->second.children;
}

void SimWindows::ToTop(Hwnd window) {
  if (!IsWindow(window)) return;
  auto& siblings = SiblingsOf(records_.at(window).parent);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  siblings.insert(siblings.begin(), window);
}

std::string SimWindows::Text(Hwnd window) const {
  const auto it = records_.find(window);
  return it == records_.end() ? std::string() : it->second.text;
}

void SimWindows::SetText(Hwnd window, std::string bytes) {
  if (const auto it = records_.find(window); it != records_.end()) it->second.text = std::move(bytes);
}

const std::string& SimWindows::ClassOf(Hwnd window) const {
  const auto it = records_.find(window);
  return it == records_.end() ? kNoClass : it->second.className;
}

Hwnd SimWindows::FindWindowA(const char* className) const {
  for (const Hwnd h : topLevel_) {
    if (ascii::SameIgnoringCase(records_.at(h).className, className)) return h;
  }
  return 0;
}

Hwnd SimWindows::FindWindowExA(Hwnd parent, Hwnd childAfter, const char* className) const {
  if (parent != 0 && !IsWindow(parent)) return 0;
  const auto& siblings = parent == 0 ? topLevel_ : records_.at(parent).children;
  auto it = siblings.begin();
  if (childAfter != 0) {
    it = std::find(siblings.begin(), siblings.end(), childAfter);
    if (it == siblings.end()) return 0;
    ++it;
  }
  for (; it != siblings.end(); ++it) {
    if (ascii::SameIgnoringCase(records_.at(*it).className, className)) return *it;
  }
  return 0;
}

Hwnd SimWindows::GetWindow(Hwnd window, unsigned command) const {
  const auto it = records_.find(window);
  if (it == records_.end()) return 0;
  if (command == platform::kGwChild) return it->second.children.empty() ? 0 : it->second.children.front();
  if (command != platform::kGwHwndNext) return 0;
  const auto& siblings = it->second.parent == 0 ? topLevel_ : records_.at(it->second.parent).children;
  const auto pos = std::find(siblings.begin(), siblings.end(), window);
  return pos + 1 == siblings.end() ? 0 : *(pos + 1);
}

int SimWindows::GetClassNameA(Hwnd window, char* buffer, int size) const {
  const auto it = records_.find(window);
  if (it == records_.end() || size <= 0) {
    if (size > 0) buffer[0] = '\0';
    return 0;
  }
  const auto n = std::min<std::size_t>(it->second.className.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, it->second.className.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace vulser::sim
