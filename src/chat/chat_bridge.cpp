#include "chat/chat_bridge.h"

#include "fade/ascii.h"
#include "platform/chat_client_classes.h"

#include <algorithm>

namespace vulser::chat {

using namespace platform;
namespace cls = platform::client_class;

Hwnd ChatBridge::FindChatRoom() {
  const Hwnd frame = windows_.FindWindowA(cls::kFrame);
  if (frame == 0) return 0;
  const Hwnd mdi = windows_.FindWindowExA(frame, 0, cls::kMdiClient);
  if (mdi == 0) return 0;
  // Only the top document is looked at: a mail window in front hides the room.
  const Hwnd room = windows_.FindWindowExA(mdi, 0, cls::kChild);
  if (room == 0) return 0;
  const Hwnd display = windows_.FindWindowExA(room, 0, cls::kRichText);
  const Hwnd members = windows_.FindWindowExA(room, 0, cls::kListbox);
  const Hwnd button = windows_.FindWindowExA(room, 0, cls::kIcon);
  return display != 0 && members != 0 && button != 0 ? room : 0;
}

Hwnd ChatBridge::FindChatDisplay(Hwnd room) {
  return room == 0 ? 0 : windows_.FindWindowExA(room, 0, cls::kRichText);
}

Hwnd ChatBridge::FindChatInputBox(Hwnd room) {
  if (room == 0) return 0;
  const Hwnd display = windows_.FindWindowExA(room, 0, cls::kRichText);
  return display == 0 ? 0 : windows_.FindWindowExA(room, display, cls::kRichText);
}

void ChatBridge::SetBoxText(Hwnd box, std::string_view text) {
  const std::string ansi = windows_.ToAnsi(text);
  windows_.SendMessageA(box, kWmSetText, 0, reinterpret_cast<std::intptr_t>(ansi.c_str()));
}

std::string ChatBridge::GetBoxText(Hwnd box) {
  const std::intptr_t length = std::clamp<std::intptr_t>(windows_.SendMessageA(box, kWmGetTextLength, 0, 0), 0,
                                                         kMaxBoxText);
  // Exactly `length` characters: if the box copies fewer than it claimed,
  // the rest stays NUL.
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  windows_.SendMessageA(box, kWmGetText, buffer.size(), reinterpret_cast<std::intptr_t>(buffer.data()));
  buffer.pop_back();
  return windows_.FromAnsi(buffer);
}

void ChatBridge::SendChatLine(std::string_view text) {
  const Hwnd box = FindChatInputBox(FindChatRoom());
  const std::string typed = GetBoxText(box);
  if (typed.empty()) {
    SetBoxText(box, text);
    windows_.SendMessageA(box, kWmChar, 13, 0);
    return;
  }
  SetBoxText(box, "");
  SetBoxText(box, text);
  windows_.SendMessageA(box, kWmChar, 13, 0);
  PauseWithEvents(0.3);
  // The same box as before the pause: if the room closed meanwhile, this
  // goes nowhere.
  SetBoxText(box, typed);
}

void ChatBridge::PauseWithEvents(double seconds) { platform::RunEventsFor(events_, seconds); }

void ChatBridge::ClearChatDisplay() {
  const Hwnd room = FindChatRoom();
  if (room == 0) return;  // a search from window 0 would walk the desktop's windows
  SetBoxText(FindChildWithClassPrefix(room, cls::kRichText), "");
}

Hwnd ChatBridge::FindChildWithClassPrefix(Hwnd parent, std::string_view name) {
  for (Hwnd w = windows_.GetWindow(parent, kGwChild); w != 0; w = windows_.GetWindow(w, kGwHwndNext)) {
    const std::string cls = ReadClassName(w);
    if (ascii::SameIgnoringCase(std::string_view(cls).substr(0, name.size()), name)) return w;
  }
  return 0;
}

std::string ChatBridge::ReadClassName(Hwnd window) {
  char buffer[250] = {};
  windows_.GetClassNameA(window, buffer, sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  return std::string(buffer);
}

}  // namespace vulser::chat
