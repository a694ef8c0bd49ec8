// The registry store, under our tests' own key: what it writes is laid out
// as classic tools of this platform kept their settings, it reads back
// exactly, and a name the registry refuses is a quiet failure. Prints
// "N passed, N failed".
#include "win32/win32_store.h"
#include "real-desktop/check.h"
#include "test-store/registry_store.h"

#include <windows.h>

#include <string>

namespace {

using vulser::check::Check;

constexpr char kApp[] = "tovrek-vulser-store-check";
constexpr wchar_t kAppKey[] = L"tovrek-vulser-store-check";

}  // namespace

int main() {
  using vulser::teststore::RegistryStore;
  RegistryStore::Clear(kApp);
  RegistryStore store;

  // Names and values as typed: blanks, capitals, text beyond ASCII.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } kRoundTrips[] = {
      {"my fade", "color1", "255"},
      {" lead", "color15", "0"},
      {"Caf\xC3\xA9 \xE2\x80\xBA", "color2", "12"},
      {"", "color3", "7"},  // the empty name is a name
      {"my fade", "color4", ""},
  };
  for (const auto& c : kRoundTrips) {
    const std::string what = std::string("[") + c.section + "] " + c.key;
    Check(store.Put(kApp, c.section, c.key, c.value), what + " is written");
    Check(store.Get(kApp, c.section, c.key) == c.value, what + " reads back");
    Check(store.Find(kApp, c.section, c.key) == c.value, what + " is found");
  }
  Check(store.Get(kApp, "never saved", "color1").empty(), "a missing name reads empty");
  Check(store.Get(kApp, "my fade", "color9").empty(), "a missing key reads empty");
  Check(!store.Find(kApp, "my fade", "color9"), "a missing key is not found");

  // Where the classic tools kept it: a key per section, REG_SZ values.
  wchar_t text[16] = {};
  DWORD bytes = sizeof text, type = 0;
  const std::wstring key = std::wstring(vulser::win32::kTestRoot) + L"\\" + kAppKey + L"\\my fade";
  HKEY hkey = nullptr;
  Check(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &hkey) == ERROR_SUCCESS &&
            RegQueryValueExW(hkey, L"color1", nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) ==
                ERROR_SUCCESS &&
            type == REG_SZ && std::wstring(text) == L"255",
        "stored as REG_SZ under ROOT\\APP\\SECTION");

  // A value of another type is not ours: it reads empty.
  const DWORD number = 5;
  RegSetValueExW(hkey, L"color5", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(hkey);
  Check(store.Get(kApp, "my fade", "color5").empty(), "a REG_DWORD value reads empty");
  Check(!store.Find(kApp, "my fade", "color5"), "a REG_DWORD value is not found");

  // The registry refuses a key name longer than 255 characters.
  const std::string tooLong(300, 'n');
  Check(!store.Put(kApp, tooLong, "color1", "1"), "a name too long is not written");
  Check(store.Get(kApp, tooLong, "color1").empty(), "a name too long finds nothing");

  store.Drop(kApp, "my fade", "color1");
  Check(!store.Find(kApp, "my fade", "color1") && store.Find(kApp, "my fade", "color4") == "",
        "a value dropped is gone, and only that one");

  // The program keeps its settings under the tests' key only when told to.
  SetEnvironmentVariableW(vulser::win32::kTestStoreVariable, nullptr);
  Check(std::wstring(vulser::win32::ProgramStoreRoot()) == vulser::win32::kUserRoot,
        "the program keeps its settings under the user's key");
  SetEnvironmentVariableW(vulser::win32::kTestStoreVariable, L"1");
  Check(std::wstring(vulser::win32::ProgramStoreRoot()) == vulser::win32::kTestRoot,
        "started by our tests, under theirs");

  // Everything of the application goes at once.
  RegistryStore::Clear(kApp);
  Check(RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(vulser::win32::kTestRoot) + L"\\" + kAppKey).c_str(), 0,
                      KEY_QUERY_VALUE, &hkey) == ERROR_FILE_NOT_FOUND,
        "clearing removes the application's key");
  return vulser::check::Report();
}
