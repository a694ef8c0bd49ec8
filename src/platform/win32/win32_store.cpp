#include "platform/win32/win32_store.h"

#include "platform/win32/text.h"

#include <windows.h>

#include <string_view>

namespace vulser::win32 {

namespace {



std::wstring KeyPath(const std::string& app, const std::string& section) {
  return L"Software\\VB and VBA Program Settings\\" + Widen(app) + L"\\" + Widen(section);
}

// Longer values than this are not ours: they read as empty.
constexpr DWORD kMaxValueBytes = 1 << 20;

}  // namespace

std::string Win32Store::Get(const std::string& app, const std::string& section, const std::string& key) {
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(app, section).c_str(), 0, KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS) {
    return {};
  }
  const std::wstring name = Widen(key);
  DWORD type = 0, bytes = 0;
  std::wstring value;
  if (RegQueryValueExW(hkey, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_SZ &&
      bytes <= kMaxValueBytes) {
    value.resize(bytes / sizeof(wchar_t) + 1);
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(hkey, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      // The stored text may or may not end in a NUL.
      value.resize(bytes / sizeof(wchar_t));
      while (!value.empty() && value.back() == L'\0') value.pop_back();
    } else {
      value.clear();
    }
  }
  RegCloseKey(hkey);
  return Narrow(value);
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
