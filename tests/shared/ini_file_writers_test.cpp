#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ini_file.h"
#include "settings.h"
#include "test_support.h"

// Several processes writing one settings file: nothing is lost, nothing is torn.
namespace zentaline {
namespace {

using test::ListDir;

// A directory after writes: the settings file and the writers' lock file beside it.
const std::vector<std::string> kWrittenDir{".zentaline.ini.lock", "zentaline.ini"};
using test::TempDir;
using test::WriteBytes;

TEST(ini_file_writers, many_processes_at_once_lose_no_update) {
  constexpr int kWriters = 50;
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  WriteBytes(path, "[SYSTEM]\nchildcount=50\n");

  // Every writer blocks on the pipe until the parent closes it: they start together.
  int barrier[2];
  ASSERT_EQ(::pipe(barrier), 0);
  std::vector<pid_t> children;
  for (int n = 0; n < kWriters; ++n) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(barrier[1]);
      char byte;
      (void)!::read(barrier[0], &byte, 1);
      int code = 0;
      try {
        IniFile ini(path);
        const std::string section = settings::WindowSection(std::to_string(n));
        ini.WriteInteger(section, settings::window::left.name, n * 10 + 1);
        ini.WriteInteger(section, settings::window::top.name, n * 10 + 2);
        ini.WriteInteger(section, settings::window::width.name, n * 10 + 3);
        ini.WriteInteger(section, settings::window::height.name, n * 10 + 4);
      } catch (...) {
        code = 1;
      }
      ::_exit(code);
    }
    children.push_back(pid);
  }
  ::close(barrier[0]);
  ::close(barrier[1]);
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const IniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("SYSTEM", "childcount", -1), 50);
  for (int n = 0; n < kWriters; ++n) {
    SCOPED_TRACE(n);
    const std::string section = settings::WindowSection(std::to_string(n));
    EXPECT_EQ(ini.ReadInteger(section, settings::window::left.name, -1), n * 10 + 1);
    EXPECT_EQ(ini.ReadInteger(section, settings::window::top.name, -1), n * 10 + 2);
    EXPECT_EQ(ini.ReadInteger(section, settings::window::width.name, -1), n * 10 + 3);
    EXPECT_EQ(ini.ReadInteger(section, settings::window::height.name, -1), n * 10 + 4);
  }
  EXPECT_EQ(ListDir(dir.path()), kWrittenDir);
}

// The writer below sets key k<i % 4> to i for i = 1, 2, 3, ... So after its write number
// m the file holds exactly: k<j> = the largest i <= m with i % 4 == j (absent if none).
constexpr int kKeys = 4;

std::string KeyName(int j) { return "k" + std::to_string(j); }

// Continues the sequence from what the file holds; runs until killed.
[[noreturn]] void WriteForever(const std::string& path) {
  IniFile ini(path);
  int last = 0;
  for (int j = 0; j < kKeys; ++j) last = std::max(last, ini.ReadInteger("W", KeyName(j), 0));
  try {
    for (int i = last + 1;; ++i) ini.WriteInteger("W", KeyName(i % kKeys), i);
  } catch (...) {
    ::_exit(1);
  }
}

TEST(ini_file_writers, killed_writer_leaves_the_old_or_the_new_file) {
  constexpr int kKills = 200;
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  WriteBytes(path, "; hand-written line that stays\n[W]\nkeep=yes\n");
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayUs(0, 6000);
  int lastSeen = 0;
  int leftovers = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) WriteForever(path);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";

    const IniFile ini(path);
    ASSERT_EQ(ini.ReadString("W", "keep", ""), "yes");
    int values[kKeys];
    int last = 0;
    for (int j = 0; j < kKeys; ++j) {
      values[j] = ini.ReadInteger("W", KeyName(j), 0);
      last = std::max(last, values[j]);
    }
    ASSERT_GE(last, lastSeen);
    lastSeen = last;
    for (int j = 0; j < kKeys; ++j) {
      int expected = last - ((last - j) % kKeys + kKeys) % kKeys;
      if (expected < 1) expected = 0;
      ASSERT_EQ(values[j], expected) << "file torn after write " << last << ", key " << j;
    }
    // At most the one temporary file of the writer just killed; the next writer
    // removes it.
    const std::vector<std::string> names = ListDir(dir.path());
    ASSERT_LE(names.size(), kWrittenDir.size() + 1);
    leftovers += names.size() > kWrittenDir.size() ? 1 : 0;
  }
  // Writes are mostly flushing, so many kills must have hit a temporary file.
  EXPECT_GT(leftovers, 0) << "no kill hit a write in progress; the test proved little";
  IniFile(path).WriteString("W", "keep", "still");
  EXPECT_EQ(ListDir(dir.path()), kWrittenDir);
}

}  // namespace
}  // namespace zentaline
