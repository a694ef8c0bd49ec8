// The settings store in the registry, where classic tools of this platform
// kept theirs: HKEY_CURRENT_USER\Software\VB and VBA Program Settings\APP,
// a key per section, REG_SZ values. No <windows.h> here.
#pragma once

#include "platform/settings_store.h"

#include <optional>

namespace vulser::win32 {

class Win32Store final : public platform::SettingsStore {
 public:
  // A name the registry refuses reads as empty and fails to write.
  std::string Get(const std::string& app, const std::string& section, const std::string& key) override;
  bool Put(const std::string& app, const std::string& section, const std::string& key,
           const std::string& value) override;

  // For tools and tests: a value that is not there (or not text) is nullopt;
  // Drop removes one value, DropAll everything of the application.
  std::optional<std::string> Find(const std::string& app, const std::string& section, const std::string& key);
  void Drop(const std::string& app, const std::string& section, const std::string& key);
  void DropAll(const std::string& app);
};

}  // namespace vulser::win32
