#include "win32/win32_store.h"

#include "win32/text.h"

#include <windows.h>

namespace vulser::win32 {

namespace {

// Longer values than this are not ours: they read as empty.
constexpr DWORD kMaxValueBytes = 1 << 20;

}  // namespace

const wchar_t* ProgramStoreRoot() {
  return GetEnvironmentVariableW(kTestStoreVariable, nullptr, 0) > 0 ? kTestRoot : kUserRoot;
}

std::wstring Win32Store::KeyPath(const std::string& app, const std::string& section) const {
  return root_ + L"\\" + Widen(app) + L"\\" + Widen(section);
}

std::string Win32Store::Get(const std::string& app, const std::string& section, const std::string& key) {
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(app, section).c_str(), 0, KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS) {
    return "";
  }
  const std::wstring name = Widen(key);
  DWORD type = 0, bytes = 0;
  std::wstring text;
  if (RegQueryValueExW(hkey, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_SZ &&
      bytes <= kMaxValueBytes) {
    text.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(hkey, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      // The stored text may or may not end in a NUL.
      text.resize(bytes / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
    } else {
      text.clear();
    }
  }
  RegCloseKey(hkey);
  return Narrow(text);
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
