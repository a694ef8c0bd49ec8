// The registry store: what it writes is where classic tools of this
// platform kept their settings, it reads back exactly, and a name the
// registry refuses is a quiet failure. Prints "N passed, N failed".
#include "check.h"
#include "platform/win32/win32_store.h"

#include <windows.h>

#include <string>

namespace {

using vulser::check::Check;

constexpr char kApp[] = "tovrek-vulser-store-check";
constexpr wchar_t kAppKey[] = L"Software\\VB and VBA Program Settings\\tovrek-vulser-store-check";

}  // namespace

int main() {
  vulser::win32::Win32Store store;
  store.DropAll(kApp);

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
  };
  for (const auto& c : kRoundTrips) {
    const std::string what = std::string("[") + c.section + "] " + c.key;
    Check(store.Put(kApp, c.section, c.key, c.value), what + " is written");
    Check(store.Get(kApp, c.section, c.key) == c.value, what + " reads back");
  }
  Check(store.Get(kApp, "never saved", "color1").empty(), "a missing name reads empty");
  Check(store.Get(kApp, "my fade", "color9").empty(), "a missing key reads empty");

  // Where the classic tools kept it: a key per section, REG_SZ values.
  wchar_t text[16] = {};
  DWORD bytes = sizeof text, type = 0;
  const std::wstring key = std::wstring(kAppKey) + L"\\my fade";
  HKEY hkey = nullptr;
  Check(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &hkey) == ERROR_SUCCESS &&
            RegQueryValueExW(hkey, L"color1", nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) ==
                ERROR_SUCCESS &&
            type == REG_SZ && std::wstring(text) == L"255",
        "stored as REG_SZ under Software\\VB and VBA Program Settings\\APP\\SECTION");

  // A value of another type is not ours: it reads empty.
  const DWORD number = 5;
  RegSetValueExW(hkey, L"color4", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(hkey);
  Check(store.Get(kApp, "my fade", "color4").empty(), "a REG_DWORD value reads empty");

  // The registry refuses a key name longer than 255 characters.
  const std::string tooLong(300, 'n');
  Check(!store.Put(kApp, tooLong, "color1", "1"), "a name too long is not written");
  Check(store.Get(kApp, tooLong, "color1").empty(), "a name too long finds nothing");

  // Everything goes at once, every name with all its values.
  store.Put(kApp, "other fade", "color2", "7");
  store.DropAll(kApp);
  Check(RegOpenKeyExW(HKEY_CURRENT_USER, kAppKey, 0, KEY_QUERY_VALUE, &hkey) == ERROR_FILE_NOT_FOUND,
        "dropping all removes the program's key");
  return vulser::check::Report();
}
