#pragma once

#include <cstdint>
#include <string>

namespace zentaline {

// The file's last-write time in local time packed as a DOS date-time (date in the high
// 16 bits, time in the low 16, seconds in units of two), or -1 when the path is missing,
// cannot be queried, is a directory, or its time lies outside 1980-2107.
std::int32_t FileStamp(const std::string& path);

// What the settings watcher compares: full-resolution modification time, size and file
// identity, so that every change is seen, also two within the same second. A missing
// path compares equal only to another missing path; a directory or a path that cannot
// be queried counts as missing.
struct WatchStamp {
  bool exists = false;
  std::int64_t mtimeNs = 0;
  std::int64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const WatchStamp&) const = default;
};

WatchStamp ReadWatchStamp(const std::string& path);

}  // namespace zentaline
