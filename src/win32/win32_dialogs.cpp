// The toolkit's two modal boxes: the name prompt, a small window of our own
// class with its own message loop, and the message box, which whoever owns
// it may show elsewhere.
#include "win32/text.h"
#include "win32/toolbar_windows.h"
#include "win32/win32_controls.h"
#include "win32/win32_toolkit.h"
#include "win32/win32_windows.h"
#include "win32/window_binding.h"

#include <windows.h>

#include <string>

namespace vulser::win32 {

namespace {

struct Prompt {
  HWND edit = nullptr;
  bool done = false;
  std::wstring answer;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = BoundObject<Prompt>(hwnd);
    if (self != nullptr && message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      // Cancel gives the empty text, as an empty OK does.
      self->answer = LOWORD(wParam) == IDOK ? WindowText(self->edit) : std::wstring();
      self->done = true;
      return 0;
    }
    if (self != nullptr && message == WM_CLOSE) {
      self->done = true;
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

}  // namespace

std::string Win32Toolkit::InputBox(const std::string& prompt, const std::string& title) {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Prompt::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kPromptClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const HWND owner = static_cast<HWND>(owner_);
  Prompt state;
  // Centred on the screen, a third of the way down.
  const int w = 360, h = 150;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 3;
  HWND dialog = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, kPromptClass, Widen(title).c_str(),
                                WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, w, h, owner, nullptr, instance, nullptr);
  if (dialog == nullptr) return {};
  BindObject(dialog, &state);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const auto child = [&](const wchar_t* cls, const std::wstring& text, DWORD style, int cx, int cy, int cw, int ch,
                         int id) {
    HWND c = CreateWindowExW(cls == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, cls, text.c_str(),
                             WS_CHILD | WS_VISIBLE | style, cx, cy, cw, ch, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
  };
  child(L"STATIC", Widen(prompt), SS_LEFT, 10, 10, 240, 60, -1);
  child(L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 265, 10, 75, 24, IDOK);
  child(L"BUTTON", L"Cancel", WS_TABSTOP, 265, 40, 75, 24, IDCANCEL);
  state.edit = child(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, 10, 80, 330, 22, kPromptEditId);
  if (owner != nullptr) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
  SetFocus(state.edit);
  MSG msg;
  while (!state.done) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got != -1 && NotOurs(msg)) continue;
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop
      break;
    }
    if (!IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (owner != nullptr) EnableWindow(owner, TRUE);
  UnbindObject(dialog);
  DestroyOwnWindow(dialog);
  return Narrow(state.answer);
}

void Win32Toolkit::ShowMessage(const std::string& text) {
  const std::wstring wide = Widen(text), title = Widen(appName_);
  MessageBoxW(static_cast<HWND>(owner_), wide.c_str(), title.c_str(), MB_OK | MB_SETFOREGROUND);
}

}  // namespace vulser::win32
