// Our windows and the objects behind them. A window is bound to its object
// in a table of this process right after it is made, and never by a
// message: nothing another program can set on a window (its user data, its
// extra bytes, its properties) or send it leads to an object of ours. The
// object outlives the window, or unbinds it first.
//
// Our windows take no orders from other programs: what would close, rename
// or destroy them counts only while we destroy them ourselves
// (DestroyOwnWindow).
#pragma once

#include <windows.h>

namespace vulser::win32 {

void BindObject(HWND hwnd, void* object);
// Before the object goes: the window's later messages find none.
void UnbindObject(HWND hwnd);
void* ObjectOf(HWND hwnd);

// The window's object, or null before it is bound and after it is unbound.
template <typename T>
T* BoundObject(HWND hwnd) {
  return static_cast<T*>(ObjectOf(hwnd));
}

// DestroyWindow, for a window of ours and everything under it.
void DestroyOwnWindow(HWND hwnd);

// A message that would close, rename or destroy one of our windows, and
// comes from anybody but our own DestroyOwnWindow: refused.
bool RefusedOrder(UINT message);

}  // namespace vulser::win32
