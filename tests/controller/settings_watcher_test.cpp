#include "settings_watcher.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "test_support.h"

using zentaline::ReadWatchStamp;
using zentaline::controller::SettingsWatcher;

namespace {

void SetMtime(const std::string& path, time_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

// One watcher over a real file, polled after each step as the timer would.
TEST(settings_watcher, every_change_of_the_file_is_reported_once) {
  const zentaline::test::TempDir dir;
  const std::string ini = dir.File("zentaline.ini");
  const time_t base = 1700000000;  // a whole second
  Write(ini, "[SYSTEM]\nchildcount=1\n");
  SetMtime(ini, base, 100);

  SettingsWatcher watcher(ReadWatchStamp(ini));
  struct Step {
    const char* what;
    std::function<void()> act;
    bool changed;
  };
  const Step steps[] = {
      {"nothing happened", [] {}, false},
      {"second edit in the same second, same size",
       [&] { Write(ini, "[SYSTEM]\nchildcount=2\n"); SetMtime(ini, base, 500'000'000); }, true},
      {"polled again", [] {}, false},
      {"size changed, time kept",
       [&] { Write(ini, "[SYSTEM]\nchildcount=22\n"); SetMtime(ini, base, 500'000'000); }, true},
      {"time moved backwards", [&] { SetMtime(ini, base - 3600, 0); }, true},
      {"replaced by another file with equal time and size",
       [&] {
         Write(ini + ".new", "[SYSTEM]\nchildcount=33\n");
         SetMtime(ini + ".new", base - 3600, 0);
         std::rename((ini + ".new").c_str(), ini.c_str());
       },
       true},
      {"removed", [&] { std::remove(ini.c_str()); }, true},
      {"still missing", [] {}, false},
      {"created again", [&] { Write(ini, "x"); }, true},
      {"replaced by a directory", [&] { std::remove(ini.c_str()); mkdir(ini.c_str(), 0755); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(watcher.Changed(ReadWatchStamp(ini)), step.changed);
  }
}

TEST(settings_watcher, a_stamp_taken_as_seen_is_not_reported) {
  zentaline::WatchStamp before{true, 1, 10, 1, 1};
  zentaline::WatchStamp own{true, 2, 12, 1, 1};
  SettingsWatcher watcher(before);
  watcher.TakeAsSeen(own);
  EXPECT_FALSE(watcher.Changed(own));
  EXPECT_TRUE(watcher.Changed(before));
}
