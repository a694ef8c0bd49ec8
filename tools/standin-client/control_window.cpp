#include "control_window.h"

#include "boxes.h"
#include "client_state.h"
#include "documents.h"
#include "text/ascii.h"
#include "standin_control.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace vulser::standin {

namespace {

// The add-on's subclass: the box and the procedure it found there.
HWND g_addOnBox = nullptr;
WNDPROC g_addOnFound = nullptr;

LRESULT CALLBACK AddOnProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(g_addOnFound, hwnd, message, wParam, lParam);
}

bool AddOn(const std::string& state) {
  if (state == "on" && g_addOnBox == nullptr) {
    g_addOnBox = RoomBoxOf(TopDocument());
    if (g_addOnBox == nullptr) return false;
    g_addOnFound = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(g_addOnBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AddOnProc)));
    return true;
  }
  if (state == "off" && g_addOnBox != nullptr) {
    SetWindowLongPtrA(std::exchange(g_addOnBox, nullptr), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_addOnFound));
    return true;
  }
  return false;
}

// True when the command was carried out.
bool Carry(unsigned command, const std::string& data) {
  switch (command) {
    case kOpen:
      return OpenDocument(ascii::Words(data));
    case kFront:
      return BringToFront(data);
    case kClose:
      CloseDocument(data);
      return true;
    case kQuit:
      DestroyWindow(g_client.frame);
      return true;
    case kType: {
      const HWND box = RoomBoxOf(TopDocument());
      if (box == nullptr) return false;
      Type(box, data);
      return true;
    }
    case kOverReport: {
      const HWND box = RoomBoxOf(TopDocument());
      if (box == nullptr) return false;
      SetOverReport(box, std::atoi(data.c_str()));
      return true;
    }
    case kAddOn:
      return AddOn(data);
    default:
      return false;
  }
}

LRESULT OnCopyData(const COPYDATASTRUCT* copy) {
  if (copy == nullptr || (copy->lpData == nullptr && copy->cbData != 0)) return 0;
  const std::string data(static_cast<const char*>(copy->lpData), copy->cbData);
  return Carry(static_cast<unsigned>(copy->dwData), data) ? 1 : 0;
}

}  // namespace

LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
  if (message == g_client.pendingMessage) return g_client.pending;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace vulser::standin
