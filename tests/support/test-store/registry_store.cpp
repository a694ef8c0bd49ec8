#include "test-store/registry_store.h"

#include "win32/text.h"

#include <windows.h>

namespace vulser::teststore {

std::optional<std::string> RegistryStore::Find(const std::string& app, const std::string& section,
                                               const std::string& key) {
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, store_.KeyPath(app, section).c_str(), 0, KEY_QUERY_VALUE, &hkey) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  const bool text = RegQueryValueExW(hkey, win32::Widen(key).c_str(), nullptr, &type, nullptr, nullptr) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(hkey);
  return text ? std::optional<std::string>(store_.Get(app, section, key)) : std::nullopt;
}

void RegistryStore::Drop(const std::string& app, const std::string& section, const std::string& key) {
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, store_.KeyPath(app, section).c_str(), 0, KEY_SET_VALUE, &hkey) !=
      ERROR_SUCCESS) {
    return;
  }
  RegDeleteValueW(hkey, win32::Widen(key).c_str());
  RegCloseKey(hkey);
}

namespace {

// A key's subkeys and everything beneath them, with the calls every Windows
// has.
void DeleteSubkeys(HKEY parent, const wchar_t* name) {
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(parent, name, 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS) return;
  wchar_t child[256];  // the longest key name the registry allows, and its NUL
  for (;;) {
    DWORD length = 256;
    // Always the first: each one found is deleted.
    if (RegEnumKeyExW(hkey, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    DeleteSubkeys(hkey, child);
    if (RegDeleteKeyW(hkey, child) != ERROR_SUCCESS) break;
  }
  RegCloseKey(hkey);
}

}  // namespace

void RegistryStore::Clear(const std::string& app) {
  const std::wstring path = std::wstring(win32::kTestRoot) + L"\\" + win32::Widen(app);
  DeleteSubkeys(HKEY_CURRENT_USER, path.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

}  // namespace vulser::teststore
