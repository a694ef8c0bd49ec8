// The toolkit of a real Windows desktop: the toolbar form and its controls
// over user32 and gdi32, the screen, the random source and the two modal
// boxes. No <windows.h> here. Its parts are in files of their own:
// win32_form.cpp, win32_controls.cpp, win32_dialogs.cpp and
// win32_running_toolbar.cpp.
#pragma once

#include "platform/toolkit.h"
#include "platform/unseeded_random.h"

#include <string>

namespace vulser::win32 {

class Win32Toolkit final : public platform::Toolkit,
                           public platform::Screen,
                           public platform::RandomSource,
                           public platform::Dialogs {
 public:
  // `appName` titles the message boxes.
  explicit Win32Toolkit(std::string appName);

  std::unique_ptr<platform::Form> CreateForm(const platform::FormLayout& layout) override;

  bool GetCursorPos(int& x, int& y) override;
  std::uintptr_t GetDC(platform::Hwnd window) override;
  std::uint32_t GetPixel(std::uintptr_t dc, int x, int y) override;
  void ReleaseDC(platform::Hwnd window, std::uintptr_t dc) override;

  double Next() override { return random_.Next(); }

  std::string InputBox(const std::string& prompt, const std::string& title) override;
  void ShowMessage(const std::string& text) override;

  // The toolbar of another run of this program, shown at the front; waits
  // up to `waitMs` for one that is still starting. False when none shows.
  static bool ShowRunningToolbar(unsigned waitMs);

 private:
  std::string appName_;
  platform::UnseededRandom random_;
  void* owner_ = nullptr;  // HWND of the last form, owner of the modal boxes
};

// Twips to pixels at the screen's real resolution (15 twips a pixel at 96 dpi).
int TwipsToPixels(int twips);

}  // namespace vulser::win32
