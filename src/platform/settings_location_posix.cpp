#include "settings_location.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zentaline::platform {
namespace {

namespace fs = std::filesystem;

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ErrorText(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// Makes `dir` and its missing parents, new ones with mode 0700.
std::string MakeDirectories(const fs::path& dir) {
  if (dir.empty()) return {};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? std::string() : ErrorText("cannot use", dir.string(), ENOTDIR);
  }
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (std::string error = MakeDirectories(dir.parent_path()); !error.empty()) return error;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return ErrorText("cannot create", dir.string(), errno);
  return {};
}

}  // namespace

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string ProgramDirectory() {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  return fs::path(std::string(exe, static_cast<std::size_t>(n))).parent_path().string();
}

std::string HomeDirectory() {
  std::string home = EnvironmentVariable("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return "/";
}

bool IsWritableDirectory(const std::string& dir) { return ::access(dir.c_str(), W_OK | X_OK) == 0; }

bool SettingsBesideProgramsOnly() { return false; }

std::string CreatePerUserFile(const std::string& path, const std::string& defaultsPath) {
  if (::access(path.c_str(), F_OK) == 0 || !IsRegularFile(defaultsPath)) return {};
  const fs::path target(path);
  if (std::string error = MakeDirectories(target.parent_path()); !error.empty()) return error;

  std::ifstream in(defaultsPath, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return ErrorText("cannot read", defaultsPath, EIO);

  // Written under a temporary name and linked into place, so that no reader sees half a
  // file and a file made meanwhile (by another start) is not replaced.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return ErrorText("cannot create", path, errno);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const int writeError = written == text.size() ? 0 : errno != 0 ? errno : EIO;
  const bool closed = ::close(fd) == 0;
  std::string error;
  if (writeError != 0 || !closed) {
    error = ErrorText("cannot write", path, writeError != 0 ? writeError : EIO);
  } else if (::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    error = ErrorText("cannot create", path, errno);
  }
  ::unlink(temporary.c_str());
  return error;
}

std::string CanonicalSettingsPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  if (error) return std::filesystem::absolute(path, error).lexically_normal().string();
  return canonical.string();
}

}  // namespace zentaline::platform
