// What the toolbar's windows show of themselves to tools that find, drive
// and read them from outside (vulser-scenario, toolbar-check): their classes,
// the controls' ids, the name prompt's edit box, the hook objects' windows,
// and the screen resolution at which twips become pixels. The toolkit and those tools include this
// header.
#pragma once

#include <windows.h>

namespace vulser::win32 {

inline constexpr wchar_t kFormClass[] = L"tovrek-vulser.form";
inline constexpr wchar_t kPromptClass[] = L"tovrek-vulser.prompt";

// Each control's id is this plus its place in the layout table.
inline constexpr int kFirstControlId = 100;
// The name prompt's edit box; OK and Cancel are IDOK and IDCANCEL.
inline constexpr int kPromptEditId = 100;

// Each hook object of the toolbar has a hidden message-only window of this
// class, titled with the hook's name ("SubClass2"), which answers
// TargetMessage() with the window the hook watches (0 for none).
inline constexpr wchar_t kHookClass[] = L"tovrek-vulser.hook-object";
inline UINT TargetMessage() {
  static const UINT message = RegisterWindowMessageW(L"tovrek-vulser.target");
  return message;
}

// The screen's pixels per inch (96 where it does not say): a twip is 1/1440
// inch.
inline int ScreenDpi() {
  static const int dpi = [] {
    HDC screen = ::GetDC(nullptr);
    const int d = GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return d > 0 ? d : 96;
  }();
  return dpi;
}

}  // namespace vulser::win32
