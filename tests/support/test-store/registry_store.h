// The registry store under our tests' own key (win32::kTestRoot), where the
// program keeps its settings when our tests start it. Nothing here reaches
// any other key, so no test can touch a user's saved fades.
#pragma once

#include "win32/win32_store.h"
#include "test-store/test_store.h"

namespace vulser::teststore {

class RegistryStore final : public TestStore {
 public:
  std::string Get(const std::string& app, const std::string& section, const std::string& key) override {
    return store_.Get(app, section, key);
  }
  bool Put(const std::string& app, const std::string& section, const std::string& key,
           const std::string& value) override {
    return store_.Put(app, section, key, value);
  }
  // A value that is not there, or not text, is nullopt.
  std::optional<std::string> Find(const std::string& app, const std::string& section,
                                  const std::string& key) override;
  void Drop(const std::string& app, const std::string& section, const std::string& key) override;

  // Takes away everything of the application under the tests' key.
  static void Clear(const std::string& app);

 private:
  win32::Win32Store store_{win32::kTestRoot};
};

}  // namespace vulser::teststore
