#include "platform/win32/win32_store.h"

#include "platform/win32/text.h"

#include <windows.h>

#include <string_view>

namespace vulser::win32 {

namespace {



std::wstring AppPath(const std::string& app) { return L"Software\\VB and VBA Program Settings\\" + Widen(app); }

std::wstring KeyPath(const std::string& app, const std::string& section) {
  return AppPath(app) + L"\\" + Widen(section);
}

// Longer values than this are not ours: they read as empty.
constexpr DWORD kMaxValueBytes = 1 << 20;

}  // namespace

std::string Win32Store::Get(const std::string& app, const std::string& section, const std::string& key) {
  return Find(app, section, key).value_or("");
}

std::optional<std::string> Win32Store::Find(const std::string& app, const std::string& section,
                                            const std::string& key) {
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(app, section).c_str(), 0, KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring name = Widen(key);
  DWORD type = 0, bytes = 0;
  std::optional<std::wstring> value;
  if (RegQueryValueExW(hkey, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_SZ &&
      bytes <= kMaxValueBytes) {
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(hkey, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      // The stored text may or may not end in a NUL.
      text.resize(bytes / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      value = std::move(text);
    }
  }
  RegCloseKey(hkey);
  return value ? std::optional<std::string>(Narrow(*value)) : std::nullopt;
}

void Win32Store::Drop(const std::string& app, const std::string& section, const std::string& key) {
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(app, section).c_str(), 0, KEY_SET_VALUE, &hkey) != ERROR_SUCCESS) return;
  RegDeleteValueW(hkey, Widen(key).c_str());
  RegCloseKey(hkey);
}

namespace {

// A key and everything beneath it, with the calls every Windows has.
void DeleteTree(HKEY parent, const wchar_t* name) {
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(parent, name, 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &hkey) == ERROR_SUCCESS) {
    wchar_t child[256];  // the longest key name the registry allows, and its NUL
    for (;;) {
      DWORD length = 256;
      // Always the first: each one found is deleted.
      if (RegEnumKeyExW(hkey, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      DeleteTree(hkey, child);
      if (RegDeleteKeyW(hkey, child) != ERROR_SUCCESS) break;
    }
    RegCloseKey(hkey);
  }
}

}  // namespace

void Win32Store::DropAll(const std::string& app) {
  const std::wstring path = AppPath(app);
  DeleteTree(HKEY_CURRENT_USER, path.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

bool Win32Store::Put(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& value) {
  HKEY hkey = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath(app, section).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hkey,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::wstring text = Widen(value);
  const bool ok = RegSetValueExW(hkey, Widen(key).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  RegCloseKey(hkey);
  return ok;
}

}  // namespace vulser::win32
