#include "settings_file.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "wide_text_win32.h"

namespace zentaline::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : m_handle(other.m_handle) {
    other.m_handle = INVALID_HANDLE_VALUE;
  }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      m_handle = other.m_handle;
      other.m_handle = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  ~Handle() { Close(); }
  HANDLE Get() const { return m_handle; }
  bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
  // Closes now and says whether that worked.
  bool Close() {
    const HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != 0;
  }

 private:
  HANDLE m_handle;
};

// ReplaceFileW needs full paths (Wine refuses relative ones).
std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

bool ReadAll(HANDLE file, std::string& text, std::size_t maxSize) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || static_cast<std::uint64_t>(size.QuadPart) > maxSize) {
    return false;
  }
  text.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t got = 0;
  while (got < text.size()) {
    DWORD n = 0;
    if (!ReadFile(file, text.data() + got, static_cast<DWORD>(text.size() - got), &n, nullptr)) {
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  text.resize(got);
  return true;
}

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = data.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(data.size());
    DWORD n = 0;
    if (!WriteFile(file, data.data(), chunk, &n, nullptr) || n == 0) return false;
    data.remove_prefix(n);
  }
  return true;
}

// Temporary files are named ".<name>.tmp-<pid>-<n>" beside the settings file. One left
// behind by a writer that was killed is removed by the next writer that holds the lock:
// one whose process has ended belongs to a writer that died.
std::wstring TempPrefix(const std::wstring& base) { return L"." + base + L".tmp-"; }

bool ProcessEnded(DWORD pid) {
  if (pid == GetCurrentProcessId()) return false;
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

void RemoveLeftovers(const std::wstring& dir, const std::wstring& base) {
  const std::wstring prefix = TempPrefix(base);
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((dir + L"\\" + prefix + L"*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name(entry.cFileName);
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::wstring rest = name.substr(prefix.size());
    const std::size_t dash = rest.find(L'-');
    const std::wstring digits = rest.substr(0, dash);
    const bool ours = dash != std::wstring::npos && !digits.empty() && digits.size() <= 9 &&
                      digits.find_first_not_of(L"0123456789") == std::wstring::npos;
    // Failure only leaves a harmless file behind.
    if (!ours || ProcessEnded(static_cast<DWORD>(std::stoul(digits)))) {
      DeleteFileW((dir + L"\\" + name).c_str());
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

// How long a write waits for the lock while the settings file does not change, before it
// goes ahead without the lock (a writer that holds it that long is stuck); while other
// writers' writes land the wait goes on, up to kLockWaitMost. After a wait ran out,
// writes do not wait again for kStuckLockQuiet.
constexpr std::chrono::milliseconds kLockWait{1000};
constexpr std::chrono::seconds kLockWaitMost{10};
constexpr std::chrono::seconds kStuckLockQuiet{5};

std::int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What tells that another writer's write has landed: the file's size and times.
struct WriteStamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::uint64_t written = 0;
  std::uint64_t changed = 0;
  bool operator==(const WriteStamp&) const = default;
};

std::uint64_t Ticks(const FILETIME& time) {
  return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

WriteStamp WriteStampOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return {};
  return {true, static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow,
          Ticks(data.ftLastWriteTime), Ticks(data.ftCreationTime)};
}

// Writers of all processes are serialised by an exclusive byte-range lock on the lock
// file ".<name>.lock" beside the settings file, which stays once made; readers never
// take it, and a writer that may not write the settings file never makes or takes it.
// Returns the open, locked file; an unopened Handle when the write goes ahead
// unserialised: where the lock file cannot be made or locked, or where the lock stays
// held with no write landing for `patience` (ns; 0: no wait at all), which `stuck` tells.
Handle TakeWriterLock(const std::wstring& dir, const std::wstring& base,
                      const std::wstring& target, std::int64_t patience, bool& stuck) {
  stuck = false;
  Handle lock(CreateFileW((dir + L"\\." + base + L".lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                          kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!lock.IsOpen()) return Handle();
  const std::int64_t start = SteadyNow();
  const std::int64_t last = start + std::chrono::nanoseconds(kLockWaitMost).count();
  std::int64_t giveUpAt = start + patience;
  WriteStamp seen = WriteStampOf(target);
  for (;;) {
    OVERLAPPED at{};
    if (LockFileEx(lock.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      return lock;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
      return Handle();
    }
    const std::int64_t now = SteadyNow();
    if (patience > 0) {
      const WriteStamp current = WriteStampOf(target);
      if (!(current == seen)) {
        seen = current;
        giveUpAt = std::min(now + patience, last);
      }
    }
    if (now >= giveUpAt) {
      stuck = true;
      return Handle();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The attributes a new file takes over from the one it replaces (ReplaceFileW of Wine
// does not carry them over).
constexpr DWORD kCarriedAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Writes `text` to a new file beside the target, flushed to disk, and puts it in the
// target's place: ReplaceFileW over an existing file (which keeps the old file's
// security descriptor, and works while readers have it open), a write-through move where
// there is none yet. The new file has the old one's attributes. False, with nothing
// changed, on failure.
bool ReplaceWith(const std::wstring& dir, const std::wstring& base, const std::wstring& target,
                 bool exists, DWORD attributes, std::string_view text) {
  static LONG counter = 0;
  std::wstring temp;
  Handle file;
  for (int attempt = 0; attempt < 100 && !file.IsOpen(); ++attempt) {
    temp = dir + L"\\" + TempPrefix(base) + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64() % 1000000) + L"-" +
           std::to_wstring(InterlockedIncrement(&counter));
    file = Handle(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen() && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!file.IsOpen()) return false;
  bool ok = WriteAll(file.Get(), text) && FlushFileBuffers(file.Get());
  ok = file.Close() && ok;
  if (ok && exists && (attributes & kCarriedAttributes) != 0) {
    ok = SetFileAttributesW(temp.c_str(), attributes & kCarriedAttributes) != 0;
  }
  if (ok) {
    if (exists) {
      ok = ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                        nullptr, nullptr) != 0;
    } else {
      ok = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
      // A file made meanwhile by someone without the lock is replaced like any other.
      if (!ok && GetLastError() == ERROR_ALREADY_EXISTS) {
        ok = ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                          nullptr, nullptr) != 0;
      }
    }
  }
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

}  // namespace

SettingsWrite WriteSettingsFile(
    const std::string& path, std::size_t maxSize,
    const std::function<std::optional<std::string>(std::string_view text)>& rewrite,
    std::atomic<std::int64_t>& noLockWaitUntil, std::string& written) {
  const std::wstring target = FullPath(WideFromBytes(path));
  const std::size_t slash = target.find_last_of(L"\\/");
  if (target.empty() || slash == std::wstring::npos || slash + 1 == target.size()) {
    return SettingsWrite::Failed;
  }
  const std::wstring dir = target.substr(0, slash);
  const std::wstring base = target.substr(slash + 1);

  // A read-only file is meant to stay as it is; its writer makes no lock file either.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return SettingsWrite::Failed;
  if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return SettingsWrite::Failed;
  }

  const bool wait = SteadyNow() >= noLockWaitUntil.load(std::memory_order_relaxed);
  bool stuck = false;
  const Handle lock = TakeWriterLock(
      dir, base, target, wait ? std::chrono::nanoseconds(kLockWait).count() : 0, stuck);
  if (stuck && wait) {
    noLockWaitUntil.store(SteadyNow() + std::chrono::nanoseconds(kStuckLockQuiet).count(),
                          std::memory_order_relaxed);
  }

  // Read again under the lock: another writer may have changed or made the file.
  std::string text;
  bool present = false;
  {
    const Handle file(CreateFileW(target.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.IsOpen()) {
      present = true;
      // A file too large to be read is never rewritten either.
      if (!ReadAll(file.Get(), text, maxSize)) return SettingsWrite::Failed;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      return SettingsWrite::Failed;
    }
  }

  std::optional<std::string> rewritten = rewrite(text);
  if (!rewritten) return SettingsWrite::Unchanged;
  // Without the lock a temporary file may belong to a writer still at work.
  if (lock.IsOpen()) RemoveLeftovers(dir, base);
  const DWORD now = present ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
  const bool replace = now != INVALID_FILE_ATTRIBUTES;
  if (!ReplaceWith(dir, base, target, replace, replace ? now : 0, *rewritten)) {
    return SettingsWrite::Failed;
  }
  written = std::move(*rewritten);
  return SettingsWrite::Written;
}

}  // namespace zentaline::platform
