#include "chat/chat_bridge.h"

#include "text/ascii.h"
#include "text/utf8.h"
#include "text/box_text.h"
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

Hwnd ChatBridge::FindRoomBox(Hwnd room) {
  if (room == 0) return 0;
  const Hwnd display = windows_.FindWindowExA(room, 0, cls::kRichText);
  return display == 0 ? 0 : windows_.FindWindowExA(room, display, cls::kRichText);
}

void ChatBridge::SetBoxText(Hwnd box, std::string_view text) {
  const std::string ansi = windows_.ToAnsi(text);
  windows_.SendMessageA(box, kWmSetText, 0, reinterpret_cast<std::intptr_t>(ansi.c_str()));
}

std::string ChatBridge::GetBoxText(Hwnd box) {
  // Read in UTF-16: Windows converts the box's text from whatever code page
  // it is in. The length may count more than the units that come: a box of
  // a double-byte code page may answer in bytes.
  const std::intptr_t wide = windows_.SendMessageW(box, kWmGetTextLength, 0, 0);
  const std::intptr_t own = windows_.SendMessageA(box, kWmGetTextLength, 0, 0);
  const std::intptr_t length = std::clamp<std::intptr_t>(boxtext::BoxTextLength(wide, own), 0, kMaxBoxText);
  std::u16string buffer(boxtext::BoxTextBuffer(static_cast<std::size_t>(length)), u'\0');
  windows_.SendMessageW(box, kWmGetText, buffer.size(), reinterpret_cast<std::intptr_t>(buffer.data()));
  buffer.resize(buffer.find(u'\0'));
  std::string text = utf8::FromUtf16(buffer);
  // As long as the box claimed, counted in its code page's bytes or in
  // units, whichever is more: if it copied less, NULs fill the rest.
  const std::size_t held = std::max(buffer.size(), windows_.ToAnsi(text).size());
  if (held < static_cast<std::size_t>(length)) text.append(static_cast<std::size_t>(length) - held, '\0');
  return text;
}

void ChatBridge::SendChatLine(std::string_view text) {
  const Hwnd box = FindTopRoomBox();
  const std::string typed = GetBoxText(box);
  if (typed.empty()) {
    SetBoxText(box, text);
    windows_.SendMessageA(box, kWmChar, ascii::kEnterChar, 0);
    return;
  }
  SetBoxText(box, "");
  SetBoxText(box, text);
  windows_.SendMessageA(box, kWmChar, ascii::kEnterChar, 0);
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
