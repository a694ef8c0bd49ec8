#include "control_window.h"

#include "boxes.h"
#include "client_state.h"
#include "documents.h"
#include "fade/ascii.h"
#include "standin_control.h"

#include <cstdlib>
#include <string>

namespace vulser::standin {

namespace {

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
      const HWND box = InputBoxOf(TopDocument());
      if (box == nullptr) return false;
      Type(box, data);
      return true;
    }
    case kOverReport: {
      const HWND box = InputBoxOf(TopDocument());
      if (box == nullptr) return false;
      SetOverReport(box, std::atoi(data.c_str()));
      return true;
    }
    default:
      return false;
  }
}

LRESULT OnCopyData(const COPYDATASTRUCT& copy) {
  const std::string data(static_cast<const char*>(copy.lpData), copy.cbData);
  return Carry(static_cast<unsigned>(copy.dwData), data) ? 1 : 0;
}

}  // namespace

LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) return OnCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
  if (message == g_client.pendingMessage) return g_client.pending;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace vulser::standin
