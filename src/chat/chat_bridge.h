// Finds the chat client's current room and drives its boxes from outside,
// with window messages only. Nothing is kept between calls: every operation
// looks the windows up afresh.
#pragma once

#include "platform/window_system.h"

#include <string>
#include <string_view>

namespace vulser::chat {

using platform::Hwnd;

class ChatBridge {
 public:
  ChatBridge(platform::WindowSystem& windows, platform::EventLoop& events) : windows_(windows), events_(events) {}

  // The client's top document window when it is a chat room, else 0.
  Hwnd FindChatRoom();
  Hwnd FindChatDisplay(Hwnd room);
  // The room's input box, the second of its rich-text boxes, else 0.
  Hwnd FindRoomBox(Hwnd room);
  // The input box of the room on top, where the user types.
  Hwnd FindTopRoomBox() { return FindRoomBox(FindChatRoom()); }

  // The box's text, written in the windows' ANSI code page, one character
  // of it for each of ours, and read in UTF-16 (window_system.h): the same
  // on every code page.
  void SetBoxText(Hwnd box, std::string_view text);
  std::string GetBoxText(Hwnd box);
  // Sends one line to the current room the way a user would, keeping what
  // the user had typed in the input box but not sent.
  void SendChatLine(std::string_view text);
  void PauseWithEvents(double seconds);
  void ClearChatDisplay();
  Hwnd FindChildWithClassPrefix(Hwnd parent, std::string_view name);
  std::string ReadClassName(Hwnd window);

  // The longest text GetBoxText reads: a box that claims more is read up to
  // this many UTF-16 units, so a broken answer cannot exhaust memory.
  static constexpr std::intptr_t kMaxBoxText = 1 << 24;

 private:
  platform::WindowSystem& windows_;
  platform::EventLoop& events_;
};

}  // namespace vulser::chat
