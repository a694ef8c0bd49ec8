// What tests need of a settings store beyond what the program asks of one:
// whether a value is there at all (a missing value and an empty one
// differ), and taking one away, as a user's other tools might.
#pragma once

#include "platform/settings_store.h"

#include <optional>
#include <string>

namespace vulser::teststore {

class TestStore : public platform::SettingsStore {
 public:
  virtual std::optional<std::string> Find(const std::string& app, const std::string& section,
                                          const std::string& key) = 0;
  virtual void Drop(const std::string& app, const std::string& section, const std::string& key) = 0;
};

}  // namespace vulser::teststore
