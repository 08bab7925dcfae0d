#include "settings_location.h"

#include <windows.h>

#include <string>

#include "wide_text_win32.h"

namespace zentaline::platform {

// The executable's full path, however long it is.
std::string ProgramDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return ".";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return ".";
  return Utf8FromWide(std::wstring_view(path).substr(0, slash));
}

std::string EnvironmentVariable(const char* name) {
  const std::wstring wideName = WideFromBytes(name);
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  if (length == 0 || length >= size) return {};
  value.resize(length);
  return Utf8FromWide(value);
}

std::string HomeDirectory() { return EnvironmentVariable("USERPROFILE"); }

bool IsWritableDirectory(const std::string& dir) {
  const DWORD attributes = GetFileAttributesW(WideFromBytes(dir).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SettingsBesideProgramsOnly() { return true; }

// There is no per-user file on Windows; nothing to do.
std::string CreatePerUserFile(const std::string&, const std::string&) { return {}; }

std::string CanonicalSettingsPath(const std::string& path) {
  const std::wstring given = WideFromBytes(path);
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  full.resize(n < full.size() ? n : 0);
  if (full.empty()) full = given;
  // An existing file: its final name, with links and junctions resolved.
  const HANDLE file = CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    std::wstring final(MAX_PATH, L'\0');
    DWORD m = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (m >= final.size()) {
      final.resize(m);
      m = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(file);
    if (m > 0 && m < final.size()) {
      final.resize(m);
      if (final.starts_with(L"\\\\?\\UNC\\")) {
        final = L"\\\\" + final.substr(8);
      } else if (final.starts_with(L"\\\\?\\")) {
        final = final.substr(4);
      }
      full = final;
    }
  }
  // Names differ only in case on Windows.
  CharLowerBuffW(full.data(), static_cast<DWORD>(full.size()));
  return Utf8FromWide(full);
}

}  // namespace zentaline::platform
