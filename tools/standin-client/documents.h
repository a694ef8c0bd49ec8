// The client's frame, its MDI client and the documents in it, each known by
// name; a chat room is a document whose children are the client's. A line
// sent in a room's input box goes to its display and the log.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vulser::standin {

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DocumentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// "NAME CLASS...": a document on top with children of those classes, in
// order, in place of any of that name; false if it cannot be made.
bool OpenDocument(const std::vector<std::string>& words);
bool BringToFront(const std::string& name);
void CloseDocument(const std::string& name);

HWND TopDocument();
HWND RoomBoxOf(HWND document);

// A line sent from the input box `box`, with how long its Enter took from
// being posted to reaching the box, in microseconds (-1 if not typed).
void Received(HWND box, const std::string& line, long long enterMicros);
// A key that reached an input box's procedure after the box had ended.
void KeyAfterEnd(char key);

}  // namespace vulser::standin
