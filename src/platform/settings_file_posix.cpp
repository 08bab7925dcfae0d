#include "settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "writer_lock_wait.h"

namespace zentaline::platform {

namespace {

// Ends a write that failed; WriteSettingsFile reports it.
struct Failure {};

class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  ~Fd() { Close(); }
  int Get() const { return m_fd; }
  void Reset(int fd) {
    Close();
    m_fd = fd;
  }
  // Closes now and says whether that worked (a failed close can mean lost data).
  bool Close() {
    const int fd = m_fd;
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int m_fd;
};

bool ReadAll(int fd, char* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, data + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A symbolic link is kept: the write replaces the file it points to.
std::string WriteTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      std::string target(resolved);
      std::free(resolved);
      return target;
    }
  }
  return path;
}

// Temporary files are named ".<name>.tmp-<pid>-<random>" beside the settings file.
// Readers never open them. One left behind by a writer that was killed is removed by the
// next writer that holds the lock: writers make them while holding the lock, except one
// that gave up waiting for a stuck lock, so one whose process has ended belongs to a
// writer that died.
std::string TempPrefix(const std::string& base) { return "." + base + ".tmp-"; }

bool LeftBehind(std::string_view rest) {
  const std::size_t dash = rest.find('-');
  const std::string digits(rest.substr(0, dash));
  if (dash == std::string_view::npos || digits.empty() ||
      digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) {
    return true;  // not made by a writer of this form
  }
  const pid_t pid = static_cast<pid_t>(std::stol(digits));
  return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

void RemoveLeftovers(int dirFd, const std::string& prefix) {
  const int scanFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scanFd < 0) return;
  DIR* dir = ::fdopendir(scanFd);
  if (dir == nullptr) {
    ::close(scanFd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.starts_with(prefix) && LeftBehind(name.substr(prefix.size()))) {
      // Failure only leaves a harmless file behind.
      ::unlinkat(dirFd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

std::string RandomSuffix() {
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the random source: the process, the clock and a counter still give every
    // attempt another name.
    static std::atomic<unsigned long> counter{0};
    const unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761UL ^
                               static_cast<unsigned long>(std::clock()) ^ counter++ << 20;
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
      bytes[i] = static_cast<unsigned char>(seed >> (i * 8));
    }
  }
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (unsigned char b : bytes) suffix += kDigits[b % 36];
  return suffix;
}

// The process's file creation mask, read without changing it (umask() can only be read
// by setting it, which would race with other threads creating files).
mode_t CurrentUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  return 022;
}

// Copies every extended attribute of `from` to `to`, the POSIX ACL
// (system.posix_acl_access) among them. False when one could not be carried over.
bool CopyExtendedAttributes(int from, int to) {
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::vector<char> names(static_cast<std::size_t>(size));
  size = ::flistxattr(from, names.data(), names.size());
  if (size < 0) return false;
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0) return false;
    value.resize(static_cast<std::size_t>(length));
    const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
    if (got < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0) {
      return false;
    }
  }
  return true;
}

// Gives the new file `fd` the owner, group, mode and extended attributes of the old
// one; false when this writer cannot. The owner can only be set by a privileged writer,
// the group by one that belongs to it. The mode comes last: a change of owner clears
// set-id bits, and setting an ACL sets the mode's permission bits from it.
bool CarryAttributes(int fd, int oldFd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    const uid_t owner = now.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1);
    if (::fchown(fd, owner, old.st_gid) != 0) return false;
  }
  if (!CopyExtendedAttributes(oldFd, fd)) return false;
  if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
  return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Replaces the file `base` in the directory by `text`: a new file in the same directory,
// written and flushed to disk, then renamed over the old one. The new file is created
// for its writer alone (0600) and gets its final owner, group, mode and extended
// attributes before its first byte: those of the old file (`oldFd`, `old`), or for a new
// file the usual 0666 less the umask. Returns false, having changed nothing, when the old
// file's attributes cannot be carried over; throws Failure on any other failure.
bool ReplaceFile(int dirFd, const std::string& base, int oldFd, const struct stat* old,
                 std::string_view text) {
  std::string tempName;
  Fd fd;
  for (int attempt = 0; attempt < 100 && fd.Get() < 0; ++attempt) {
    tempName = TempPrefix(base) + std::to_string(::getpid()) + "-" + RandomSuffix();
    fd.Reset(::openat(dirFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.Get() < 0 && errno != EEXIST) break;
  }
  if (fd.Get() < 0) throw Failure();
  if (old != nullptr ? !CarryAttributes(fd.Get(), oldFd, *old)
                     : ::fchmod(fd.Get(), 0666 & ~CurrentUmask()) != 0) {
    fd.Close();
    ::unlinkat(dirFd, tempName.c_str(), 0);
    if (old != nullptr) return false;
    throw Failure();
  }
  bool ok = WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0;
  ok = fd.Close() && ok;
  ok = ok && ::renameat(dirFd, tempName.c_str(), dirFd, base.c_str()) == 0;
  if (!ok) {
    ::unlinkat(dirFd, tempName.c_str(), 0);
    throw Failure();
  }
  // Makes the rename itself durable; some file systems cannot sync a directory, and
  // the new file is complete either way.
  ::fsync(dirFd);
  return true;
}

bool WriteAllAt(int fd, std::string_view data) {
  off_t at = 0;
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd, data.data(), data.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  return true;
}

// Rewrites the file in place: the same file keeps its owner, group, mode, ACL and links.
// This is not atomic: a reader may see the file half written, and a crash may leave it
// so. A failed write puts the old text back as far as it can, then throws Failure.
void RewriteInPlace(int dirFd, const std::string& base, std::string_view oldText,
                    std::string_view text) {
  Fd fd(::openat(dirFd, base.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) throw Failure();
  const auto writeText = [&fd](std::string_view bytes) {
    return WriteAllAt(fd.Get(), bytes) &&
           ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd.Get()) == 0;
  };
  if (!writeText(text)) {
    // The old text needs no more room than it had, so this normally succeeds.
    (void)writeText(oldText);
    throw Failure();
  }
  if (!fd.Close()) throw Failure();
}

// Writers of all processes are serialised by an exclusive flock on a lock file beside the
// settings file, ".<name>.lock". The settings file itself cannot carry the lock, since
// every write replaces it by another file, nor can its directory, which anyone who may
// read it can lock. The lock file has only the write permissions of the settings file
// (its group too, and its owner where the writer may set it), so only those who may
// write the settings can open it, and nobody else can hold a writer up. It stays in
// place once made. The lock goes with the process, so a writer that is killed holds
// nothing.
std::string LockName(const std::string& base) { return "." + base + ".lock"; }

// What tells that another writer's write has landed: the settings file's identity, size
// and times.
struct WriteStamp {
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{};
  timespec ctime{};

  bool operator==(const WriteStamp& o) const {
    return ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

WriteStamp WriteStampOf(int dirFd, const std::string& base) {
  struct stat st {};
  if (::fstatat(dirFd, base.c_str(), &st, 0) != 0) return {};
  return {st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The open lock file, locked; an empty Fd when the write goes ahead unserialised: where
// this writer cannot open or create the lock file (a read-only directory, a writer
// given access by an ACL entry alone), where the file system cannot lock, or where the
// lock stays held by a stuck writer.
Fd TakeWriterLock(int dirFd, const std::string& base, WriterLockWait& wait) {
  struct stat file {};
  const bool fileExists = ::fstatat(dirFd, base.c_str(), &file, 0) == 0 && S_ISREG(file.st_mode);
  // A writer that may not write the file makes no lock file: its write changes nothing.
  if (fileExists && ::faccessat(dirFd, base.c_str(), W_OK, AT_EACCESS) != 0) return Fd();
  const mode_t lockMode = fileExists ? file.st_mode & 0222 : 0222 & ~CurrentUmask();
  const std::string name = LockName(base);
  constexpr int kOpen = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  Fd lock(::openat(dirFd, name.c_str(), kOpen | O_CREAT | O_EXCL, 0200));
  if (lock.Get() < 0 && errno == EEXIST) lock.Reset(::openat(dirFd, name.c_str(), kOpen));
  struct stat st {};
  if (lock.Get() < 0 || ::fstat(lock.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return Fd();

  // The lock file follows the settings file's owner, group and write permissions where
  // this writer may set them; failures leave a lock file that still works for its
  // writers.
  const uid_t me = ::geteuid();
  if (fileExists && (st.st_uid == me || me == 0)) {
    if (st.st_uid != file.st_uid || st.st_gid != file.st_gid) {
      const uid_t owner = me == 0 ? file.st_uid : static_cast<uid_t>(-1);
      // Bound to a name: glibc's fortified fchown must have its result used, and a cast
      // to void does not count.
      [[maybe_unused]] const int ignored = ::fchown(lock.Get(), owner, file.st_gid);
    }
  }
  if ((st.st_uid == me || me == 0) && (st.st_mode & 07777) != lockMode) {
    (void)::fchmod(lock.Get(), lockMode);
  }

  const auto tryLock = [&] {
    while (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      // NFS and some other network file systems cannot lock. There the write is still
      // atomic, only not serialised with other writers, which beats refusing every write.
      return errno == EWOULDBLOCK ? LockTry::Busy : LockTry::Unsupported;
    }
    return LockTry::Taken;
  };
  if (wait.Wait(tryLock, [&] { return WriteStampOf(dirFd, base); }) != LockWait::Taken) return Fd();
  return lock;
}

SettingsWrite WriteLocked(
    const std::string& path, std::size_t maxSize,
    const std::function<std::optional<std::string>(std::string_view text)>& rewrite,
    std::atomic<std::int64_t>& noLockWaitUntil, std::string& written) {
  const std::string target = WriteTarget(path);
  const std::string base = BaseNameOf(target);
  const Fd dirFd(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.Get() < 0 || base.empty()) throw Failure();
  WriterLockWait wait(noLockWaitUntil);
  const Fd lock = TakeWriterLock(dirFd.Get(), base, wait);

  std::string text;
  struct stat st {};
  Fd fd(::openat(dirFd.Get(), base.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  const bool exists = fd.Get() >= 0;
  if (exists) {
    // A file too large to be read is never rewritten either.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) > maxSize) {
      throw Failure();
    }
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    if (!ReadAll(fd.Get(), text.data(), text.size(), got)) throw Failure();
    text.resize(got);
  } else if (errno != ENOENT) {
    throw Failure();
  }

  std::optional<std::string> rewritten = rewrite(text);
  if (!rewritten) return SettingsWrite::Unchanged;
  // rename() would replace a read-only file in a writable directory; such a file is
  // meant to stay as it is.
  if (exists && ::faccessat(dirFd.Get(), base.c_str(), W_OK, AT_EACCESS) != 0) {
    throw Failure();
  }
  // Without the lock a temporary file may belong to a writer still at work.
  if (lock.Get() >= 0) RemoveLeftovers(dirFd.Get(), TempPrefix(base));
  if (!ReplaceFile(dirFd.Get(), base, fd.Get(), exists ? &st : nullptr, *rewritten)) {
    RewriteInPlace(dirFd.Get(), base, text, *rewritten);
  }
  written = std::move(*rewritten);
  return SettingsWrite::Written;
}

}  // namespace

SettingsWrite WriteSettingsFile(
    const std::string& path, std::size_t maxSize,
    const std::function<std::optional<std::string>(std::string_view text)>& rewrite,
    std::atomic<std::int64_t>& noLockWaitUntil, std::string& written) {
  try {
    return WriteLocked(path, maxSize, rewrite, noLockWaitUntil, written);
  } catch (const Failure&) {
    return SettingsWrite::Failed;
  }
}

}  // namespace zentaline::platform
