#include "file_stamp.h"

#include <windows.h>

#include "wide_text_win32.h"

namespace zentaline {

namespace {

// FILETIME counts 100 ns from 1601; the watch stamp counts nanoseconds from 1970.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;

std::int64_t Ticks(const FILETIME& time) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(time.dwHighDateTime) << 32 |
                                   time.dwLowDateTime);
}

}  // namespace

// The year is checked here: FileTimeToDosDateTime of some systems (Wine) wraps a year
// beyond 2107 into the seven bits instead of refusing it.
std::int32_t FileStamp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(platform::WideFromBytes(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return -1;
  }
  FILETIME local{};
  SYSTEMTIME parts{};
  WORD date = 0;
  WORD time = 0;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
      !FileTimeToSystemTime(&local, &parts) || parts.wYear < 1980 || parts.wYear > 2107 ||
      !FileTimeToDosDateTime(&local, &date, &time)) {
    return -1;
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(date) << 16 | time);
}

// A directory counts as missing: it is never a settings file, and reads of it give the
// defaults just as a missing file does. The file is opened for its attributes only and
// shared with everyone, so that no writer is held up. The file's identity is its index
// alone, which a replaced or re-created file changes: the volume's serial number is left
// out, since the system may not always tell it (Wine asks its mount manager, a process of
// its own, and gives 0 while that does not answer, as when it is still starting on a busy
// machine), and a watched file would then seem to change without anybody writing it.
WatchStamp ReadWatchStamp(const std::string& path) {
  const HANDLE file = CreateFileW(platform::WideFromBytes(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
  WatchStamp stamp;
  stamp.exists = true;
  stamp.mtimeNs = (Ticks(info.ftLastWriteTime) - kUnixEpochTicks) * 100;
  stamp.size = static_cast<std::int64_t>(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 |
                                         info.nFileSizeLow);
  stamp.inode = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return stamp;
}

}  // namespace zentaline
