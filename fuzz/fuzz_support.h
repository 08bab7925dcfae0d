#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Helpers shared by the fuzz targets: a scratch directory for real files, whole-file
// reads and writes, a check that aborts (so libFuzzer records the input), and the
// section and key names a profile file's lines suggest.
namespace zentaline::fuzz {

[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %s", what);
  if (!detail.empty()) {
    std::fprintf(stderr, " [");
    for (unsigned char c : detail) {
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        std::fputc(c, stderr);
      } else {
        std::fprintf(stderr, "\\x%02X", c);
      }
    }
    std::fprintf(stderr, "]");
  }
  std::fputc('\n', stderr);
  std::abort();
}

#define FUZZ_CHECK(cond, detail) \
  do {                           \
    if (!(cond)) ::zentaline::fuzz::Fail(#cond, (detail)); \
  } while (0)

// Names of the files in `dir` (without "." and "..").
inline std::vector<std::string> DirEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) Fail("opendir", dir);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

// One directory per process under $TMPDIR (scripts/fuzz points that at a tmpfs
// directory that it removes afterwards); emptied and removed again at a normal exit.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                       "/zentaline-fuzz-XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) Fail("mkdtemp", path);
    return path;
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      for (const std::string& name : DirEntries(dir)) ::unlink((dir + "/" + name).c_str());
      ::rmdir(dir.c_str());
    });
    return true;
  }();
  (void)cleanup;
  return dir;
}

inline void WriteFileBytes(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("open for writing", path);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("write", path);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) Fail("close", path);
}

// The file's bytes, or nothing when it does not exist.
inline bool ReadFileBytes(const std::string& path, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    Fail("open for reading", path);
  }
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("read", path);
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

// Section and key names to look up in a profile file, taken from its lines by a rough
// reading of their own (cut at a NUL, a header between '[' and the last ']', a key before
// the first '='), so that lookups hit the file's entries far more often than random
// names would. Each list has at most `limit` names, without duplicates.
struct Names {
  std::vector<std::string> sections;
  std::vector<std::string> keys;
};

inline void AddUnique(std::vector<std::string>& list, std::string name, std::size_t limit) {
  if (list.size() >= limit) return;
  for (const std::string& have : list) {
    if (have == name) return;
  }
  list.push_back(std::move(name));
}

inline Names NamesFromLines(std::string_view file, std::size_t limit) {
  Names names;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = file.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(pos, end - pos);
    pos = end + 1;
    line = line.substr(0, line.find('\0'));
    const std::size_t open = line.find('[');
    const std::size_t close = line.rfind(']');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
      AddUnique(names.sections, std::string(line.substr(open + 1, close - open - 1)), limit);
    }
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos) AddUnique(names.keys, std::string(line.substr(0, eq)), limit);
  }
  return names;
}

}  // namespace zentaline::fuzz
