// The settings store in the registry, where classic tools of this platform
// kept theirs: HKEY_CURRENT_USER\Software\VB and VBA Program Settings\APP,
// a key per section, REG_SZ values. No <windows.h> here.
#pragma once

#include "platform/settings_store.h"

namespace vulser::win32 {

class Win32Store final : public platform::SettingsStore {
 public:
  // A name the registry refuses reads as empty and fails to write.
  std::string Get(const std::string& app, const std::string& section, const std::string& key) override;
  bool Put(const std::string& app, const std::string& section, const std::string& key,
           const std::string& value) override;
};

}  // namespace vulser::win32
