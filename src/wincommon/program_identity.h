// Which program another process runs, as the kernel knows it, and whether
// it runs from a given folder: the hook DLL asks it of the program that
// wants a box watched, and vulser.exe of a toolbar it would step aside for.
// Nothing here reads the other process's memory, which that process could
// rewrite to pass for ours. Windows calls only: the DLL has no runtime of
// its own.
#pragma once

#include <windows.h>
// psapi.dll's own entry points, which Windows XP has (not kernel32's K32 ones).
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 1
#endif
#include <psapi.h>
#if PSAPI_VERSION != 1
#error "psapi.h was included with PSAPI_VERSION 2, whose K32 entry points Windows XP lacks"
#endif

namespace vulser::wincommon {

// The length of a full path's folder part, with its last backslash.
inline int FolderLength(const wchar_t* path, DWORD length) {
  int folder = 0;
  for (DWORD i = 0; i < length; ++i) {
    if (path[i] == L'\\') folder = static_cast<int>(i) + 1;
  }
  return folder;
}

// Whether `path` starts with `prefix` followed by a backslash, in any case.
inline bool StartsWithFolder(wchar_t* path, DWORD length, const wchar_t* prefix) {
  const DWORD size = static_cast<DWORD>(lstrlenW(prefix));
  if (size == 0 || size >= length || path[size] != L'\\') return false;
  path[size] = L'\0';
  const bool same = lstrcmpiW(path, prefix) == 0;
  path[size] = L'\\';
  return same;
}

// A kernel's image path ("\Device\HarddiskVolume1\dir\prog.exe") as a path
// with a drive letter, written to `path`: its length, or 0 when no drive
// leads to that device (a UNC path, a drive gone). A drive path as it is,
// and one with the "\??\" prefix (as some Wine versions give it), pass.
inline DWORD DrivePath(wchar_t* device, DWORD length, wchar_t (&path)[MAX_PATH]) {
  const auto copy = [&](const wchar_t* drive, DWORD from) -> DWORD {
    const DWORD size = 2 + (length - from);
    if (size >= MAX_PATH) return 0;
    path[0] = drive[0];
    path[1] = L':';
    for (DWORD i = from; i < length; ++i) path[2 + i - from] = device[i];
    path[size] = L'\0';
    return size;
  };
  const auto isDrive = [](const wchar_t* at) {
    return ((at[0] >= L'A' && at[0] <= L'Z') || (at[0] >= L'a' && at[0] <= L'z')) && at[1] == L':' && at[2] == L'\\';
  };
  if (length >= 3 && isDrive(device)) return copy(device, 2);
  if (length >= 7 && device[0] == L'\\' && device[1] == L'?' && device[2] == L'?' && device[3] == L'\\' &&
      isDrive(device + 4)) {
    return copy(device + 4, 6);
  }
  // "A:\" to "Z:\", each with its terminating null, and the list's own.
  wchar_t drives[26 * 4 + 1];
  const DWORD listed = GetLogicalDriveStringsW(sizeof drives / sizeof *drives, drives);
  if (listed == 0 || listed >= sizeof drives / sizeof *drives) return 0;
  for (const wchar_t* drive = drives; *drive != L'\0'; drive += lstrlenW(drive) + 1) {
    if (drive[1] != L':') continue;
    const wchar_t name[3] = {drive[0], L':', L'\0'};
    // The first of the names the drive stands for is the one in use.
    wchar_t target[MAX_PATH];
    if (QueryDosDeviceW(name, target, MAX_PATH) == 0) continue;
    if (StartsWithFolder(device, length, target)) return copy(name, static_cast<DWORD>(lstrlenW(target)));
  }
  return 0;
}

// The full path of the program the process runs, or 0. Windows Vista on
// (and Wine) says it with a drive letter, also of an elevated process;
// Windows XP says it by the volume's device, which a drive letter names.
// The test build of the DLL takes XP's way everywhere, so that it runs
// under Wine too.
inline DWORD ProgramPath(DWORD processId, wchar_t (&path)[MAX_PATH]) {
  using QueryImage = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
#ifdef VULSER_HOOK_TRACE
  const QueryImage query = nullptr;
#else
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto query = kernel != nullptr ? reinterpret_cast<QueryImage>(reinterpret_cast<void*>(
                                             GetProcAddress(kernel, "QueryFullProcessImageNameW")))
                                       : nullptr;
#endif
  constexpr DWORD kQueryLimited = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION, Vista on
  const HANDLE process = OpenProcess(query != nullptr ? kQueryLimited : PROCESS_QUERY_INFORMATION, FALSE, processId);
  if (process == nullptr) return 0;
  DWORD length = 0;
  if (query != nullptr) {
    length = MAX_PATH;
    if (!query(process, 0, path, &length)) length = 0;
  } else {
    // A device name is longer than a drive letter.
    wchar_t device[MAX_PATH + 64];
    constexpr DWORD kRoom = sizeof device / sizeof *device;
    const DWORD got = GetProcessImageFileNameW(process, device, kRoom);
    length = got > 0 && got < kRoom - 1 ? DrivePath(device, got, path) : 0;
  }
  CloseHandle(process);
  return length < MAX_PATH ? length : 0;
}

// The folder of a full path's file, as the file system knows it: its
// volume and its index there, which every spelling of the folder shares (a
// SUBST or mapped drive, a junction, an 8.3 name, another case, "\\?\").
inline bool FolderIdentity(wchar_t* path, DWORD length, BY_HANDLE_FILE_INFORMATION& info) {
  const int folder = FolderLength(path, length);
  if (folder == 0) return false;
  const wchar_t kept = path[folder];
  path[folder] = L'\0';
  const HANDLE handle = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  path[folder] = kept;
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, &info) != FALSE;
  CloseHandle(handle);
  return known;
}

inline bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the process runs a program from the folder of `file` (a full
// path): false too when either cannot be told.
inline bool RunsFromFolderOf(DWORD processId, const wchar_t* file) {
  wchar_t ours[MAX_PATH], theirs[MAX_PATH];
  const int ourLength = lstrlenW(file);
  if (ourLength == 0 || ourLength >= MAX_PATH) return false;
  lstrcpynW(ours, file, MAX_PATH);
  const DWORD theirLength = ProgramPath(processId, theirs);
  if (theirLength == 0) return false;
  BY_HANDLE_FILE_INFORMATION ourFolder{}, theirFolder{};
  return FolderIdentity(ours, static_cast<DWORD>(ourLength), ourFolder) &&
         FolderIdentity(theirs, theirLength, theirFolder) && SameFile(ourFolder, theirFolder);
}

}  // namespace vulser::wincommon
