// A room's boxes: the rich-text box ("RICHCNTL"), which is the room's
// display or its input box, and the plain children that stand for the
// room's other controls and show their class name.
#pragma once

#include <windows.h>

#include <string>

namespace vulser::standin {

inline constexpr int kInset = 3;  // between a box's edge and its text

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A new rich-text window made a display, or an input box. The window frees
// what it keeps when it is destroyed.
void MakeBox(HWND hwnd, bool input);
bool IsDisplay(HWND hwnd);
bool IsInputBox(HWND hwnd);

// A display shows the line under the others.
void ShowLine(HWND display, const std::string& line);
// An input box gets the bytes posted, as keystrokes are, a double-byte
// character whole, as an input method commits it (WM_IME_CHAR): it handles
// them from our queue.
void Type(HWND inputBox, const std::string& bytes);
// An input box answers WM_GETTEXTLENGTH (in characters) with `extra` more
// than it copies.
void SetOverReport(HWND inputBox, int extra);

}  // namespace vulser::standin
