#include "control_window.h"

#include "boxes.h"
#include "client_state.h"
#include "documents.h"
#include "fade/auto_fade.h"
#include "text/ascii.h"
#include "standin_control.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace vulser::standin {

namespace {

// The add-on's subclass: the box and the procedure it found there.
HWND g_addOnBox = nullptr;
WNDPROC g_addOnFound = nullptr;

LRESULT CALLBACK AddOnProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(g_addOnFound, hwnd, message, wParam, lParam);
}

// The least any fader inside the client spends on an Enter: the line read,
// faded over black and written into the box twice (emptied, then the
// fade), with no check of anything.
LRESULT CALLBACK BareFaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && wParam == '\r') {
    char line[1025];
    const int n = GetWindowTextA(hwnd, line, sizeof line);
    const std::string_view text(line, n > 0 ? static_cast<std::size_t>(n) : 0);
    std::string faded(autofade::FadedBytes(text), '\0');
    autofade::FadeLineInto(autofade::Swatches{}, text, faded.data());
    SetWindowTextA(hwnd, "");
    SetWindowTextA(hwnd, faded.c_str());
  }
  return CallWindowProcA(g_addOnFound, hwnd, message, wParam, lParam);
}

bool AddOn(const std::string& state) {
  if ((state == "on" || state == "fader") && g_addOnBox == nullptr) {
    g_addOnBox = RoomBoxOf(TopDocument());
    if (g_addOnBox == nullptr) return false;
    const WNDPROC proc = state == "on" ? &AddOnProc : &BareFaderProc;
    g_addOnFound =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(g_addOnBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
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
