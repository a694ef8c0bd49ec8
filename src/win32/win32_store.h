// The settings store in the registry, where classic tools of this platform
// kept theirs: HKEY_CURRENT_USER\Software\VB and VBA Program Settings\APP,
// a key per section, REG_SZ values. It reads and writes; it deletes nothing.
// No <windows.h> here.
#pragma once

#include "platform/settings_store.h"

#include <string>

namespace vulser::win32 {

// Under HKEY_CURRENT_USER: the user's settings, and our tests' own key,
// which holds nothing of a user's.
inline constexpr wchar_t kUserRoot[] = L"Software\\VB and VBA Program Settings";
inline constexpr wchar_t kTestRoot[] = L"Software\\tovrek-vulser tests";
// Set in the program's environment (to anything), it keeps its settings
// under kTestRoot: our tests start it so. Whoever sets it can only hide
// the user's settings from it while it runs, never change or clear them.
inline constexpr wchar_t kTestStoreVariable[] = L"VULSER_TEST_STORE";

// The root this run of the program keeps its settings under.
const wchar_t* ProgramStoreRoot();

class Win32Store final : public platform::SettingsStore {
 public:
  explicit Win32Store(const wchar_t* root = kUserRoot) : root_(root) {}

  // A name the registry refuses reads as empty and fails to write.
  std::string Get(const std::string& app, const std::string& section, const std::string& key) override;
  bool Put(const std::string& app, const std::string& section, const std::string& key,
           const std::string& value) override;

  // The key of a section, below HKEY_CURRENT_USER.
  std::wstring KeyPath(const std::string& app, const std::string& section) const;

 private:
  std::wstring root_;
};

}  // namespace vulser::win32
