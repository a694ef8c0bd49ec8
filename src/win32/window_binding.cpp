#include "win32/window_binding.h"

#include "wincommon/wire.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vulser::win32 {

namespace {

// Our windows are few, and all of one thread.
std::vector<std::pair<HWND, void*>>& Table() {
  static std::vector<std::pair<HWND, void*>> table;
  return table;
}

int g_destroying = 0;

}  // namespace

void BindObject(HWND hwnd, void* object) {
  UnbindObject(hwnd);  // a new window that got the handle of one of ours that is gone
  if (object != nullptr) Table().emplace_back(hwnd, object);
}

void UnbindObject(HWND hwnd) {
  auto& table = Table();
  table.erase(std::remove_if(table.begin(), table.end(), [hwnd](const auto& b) { return b.first == hwnd; }),
              table.end());
}

void* ObjectOf(HWND hwnd) {
  for (const auto& [window, object] : Table()) {
    if (window == hwnd) return object;
  }
  return nullptr;
}

void DestroyOwnWindow(HWND hwnd) {
  ++g_destroying;
  DestroyWindow(hwnd);
  --g_destroying;
}

bool RefusedOrder(UINT message) {
  if (message == WM_DESTROY || message == WM_NCDESTROY) return g_destroying == 0;
  return wire::IsOrder(message);
}

}  // namespace vulser::win32
