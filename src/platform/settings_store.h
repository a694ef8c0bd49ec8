// The per-user store of text values addressed by application, section and key.
#pragma once

#include <string>

namespace vulser::platform {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // A missing key or section reads as the empty text.
  virtual std::string Get(const std::string& app, const std::string& section, const std::string& key) = 0;
  // False when the store refuses the write.
  virtual bool Put(const std::string& app, const std::string& section, const std::string& key,
                   const std::string& value) = 0;
};

}  // namespace vulser::platform
