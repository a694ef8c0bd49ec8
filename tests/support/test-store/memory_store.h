// A settings store in memory. Names compare exactly; a write can be made to
// fail for chosen keys.
#pragma once

#include "test-store/test_store.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace vulser::teststore {

class MemoryStore final : public TestStore {
 public:
  std::string Get(const std::string& app, const std::string& section, const std::string& key) override {
    return Find(app, section, key).value_or("");
  }
  bool Put(const std::string& app, const std::string& section, const std::string& key,
           const std::string& value) override {
    if (refuse && refuse(section, key)) return false;
    values_[{app, section, key}] = value;
    return true;
  }
  std::optional<std::string> Find(const std::string& app, const std::string& section,
                                  const std::string& key) override {
    const auto it = values_.find({app, section, key});
    return it == values_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void Drop(const std::string& app, const std::string& section, const std::string& key) override {
    values_.erase({app, section, key});
  }

  // Writes for which this answers true are refused.
  std::function<bool(const std::string& section, const std::string& key)> refuse;

 private:
  std::map<std::tuple<std::string, std::string, std::string>, std::string> values_;
};

}  // namespace vulser::teststore
