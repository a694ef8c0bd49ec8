// Our windows and the objects behind them: a window is bound to its object
// (CreateWindowEx's last argument) at its creation's WM_NCCREATE, and at no
// later one, so no message from outside can bind it to anything else; the
// object outlives the window, or unbinds it first.
#pragma once

#include <windows.h>

namespace vulser::win32 {

// The window's object, or null before it is bound and after it is unbound.
template <typename T>
T* BoundObject(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// In the window procedure: binds at WM_NCCREATE, then gives the object.
template <typename T>
T* Bound(HWND hwnd, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE && GetWindowLongPtrW(hwnd, GWLP_USERDATA) == 0) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
  }
  return BoundObject<T>(hwnd);
}

// Before the object goes: the window's later messages find none.
inline void UnbindObject(HWND hwnd) { SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0); }

}  // namespace vulser::win32
