// vulser.exe: the toolbar on a real Windows desktop. It needs
// vulser-hook.dll beside it for the chat box's commands and auto-fade.
#include "platform/win32/text.h"
#include "platform/win32/win32_hooks.h"
#include "platform/win32/win32_store.h"
#include "platform/win32/win32_toolkit.h"
#include "platform/win32/win32_windows.h"
#include "ui/layout.h"
#include "ui/vulse.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace vulser;
  win32::Win32WindowSystem windows;
  win32::Win32EventLoop events;
  win32::Win32HookFactory hooks;
  win32::Win32Toolkit toolkit(ui::kPreviewText);
  win32::Win32Store store;
  if (!hooks.Error().empty()) {
    const std::string text = hooks.Error() + ".\nThe toolbar works; commands and auto-fade in the chat box are off.";
    MessageBoxW(nullptr, win32::Widen(text).c_str(), win32::Widen(ui::kPreviewText).c_str(), MB_OK | MB_ICONWARNING);
  }
  ui::Vulse app(ui::Services{windows, events, hooks, toolkit, toolkit, toolkit, toolkit, store});
  app.Start();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
