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

}  // namespace zentaline::platform
