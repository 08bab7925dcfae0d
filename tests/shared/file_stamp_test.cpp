#include "file_stamp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "ini_file.h"
#include "test_support.h"

namespace zentaline {
namespace {

using test::TempDir;
using test::WriteBytes;

// Sets the local time zone for one test and puts the old one back.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    Set(zone);
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;
  ~TimeZone() {
    if (m_old) {
      Set(m_old->c_str());
    } else {
      ::unsetenv("TZ");
      ::tzset();
    }
  }
  static void Set(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }

 private:
  std::optional<std::string> m_old;
};

void SetMtime(const std::string& path, std::int64_t seconds, long nanoseconds = 0) {
  const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                             {static_cast<time_t>(seconds), nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(file_stamp, packs_the_local_time_as_a_dos_date_time) {
  struct Case {
    const char* zone;
    std::int64_t utcSeconds;
    std::uint32_t expected;  // 0xFFFFFFFF: -1
  } cases[] = {
      {"UTC", 1709618828, 0x586530E4},         // 2024-03-05 06:07:08
      {"Asia/Tokyo", 1709618828, 0x586578E4},  // 2024-03-05 15:07:08
      {"UTC", 1735675201, 0x599FA000},         // 2024-12-31 20:00:01, odd second halved
      {"Asia/Tokyo", 1735675201, 0x5A212800},  // 2025-01-01 05:00:01
      {"UTC", 315532800, 0x00210000},          // 1980-01-01 00:00:00, the first stamp
      {"UTC", 315532799, 0xFFFFFFFF},          // 1979-12-31 23:59:59
      {"Asia/Tokyo", 315532799, 0x0021477D},   // the same instant is 1980 in Tokyo
      {"UTC", 4354819199, 0xFF9FBF7D},         // 2107-12-31 23:59:59, the last stamp
      {"Asia/Tokyo", 4354819199, 0xFFFFFFFF},  // already 2108 in Tokyo
      {"UTC", 4354819200, 0xFFFFFFFF},         // 2108-01-01 00:00:00
  };
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  WriteBytes(path, "[A]\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.utcSeconds));
    const TimeZone zone(c.zone);
    SetMtime(path, c.utcSeconds);
    EXPECT_EQ(static_cast<std::uint32_t>(FileStamp(path)), c.expected);
  }
}

TEST(file_stamp, is_minus_one_for_missing_paths_and_directories) {
  TempDir dir;
  EXPECT_EQ(FileStamp(dir.File("absent.ini")), -1);
  EXPECT_EQ(FileStamp(dir.path()), -1);
}

TEST(watch_stamp, tells_apart_changes_within_one_second) {
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  EXPECT_FALSE(ReadWatchStamp(path).exists);
  EXPECT_EQ(ReadWatchStamp(path), ReadWatchStamp(dir.File("other.ini")));
  EXPECT_FALSE(ReadWatchStamp(dir.path()).exists);

  // A hand edit in place: same file, same size, same second, only the nanoseconds move.
  WriteBytes(path, "[A]\nk=1\n");
  SetMtime(path, 1709618828, 100);
  const WatchStamp first = ReadWatchStamp(path);
  const std::int32_t firstDos = FileStamp(path);
  EXPECT_TRUE(first.exists);
  WriteBytes(path, "[A]\nk=2\n");
  SetMtime(path, 1709618828, 200);
  const WatchStamp second = ReadWatchStamp(path);
  EXPECT_EQ(FileStamp(path), firstDos);  // the two-second stamp cannot see this change
  EXPECT_NE(second, first);
  EXPECT_EQ(second.mtimeNs, 1709618828LL * 1000000000 + 200);

  // Two writes of ours in a row, whatever the clock says.
  IniFile ini(path);
  ini.WriteString("A", "k", "3");
  const WatchStamp third = ReadWatchStamp(path);
  ini.WriteString("A", "k", "4");
  EXPECT_NE(ReadWatchStamp(path), third);
  EXPECT_EQ(ReadWatchStamp(path), ReadWatchStamp(path));
}

}  // namespace
}  // namespace zentaline
