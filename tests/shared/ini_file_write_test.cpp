#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "ini_file.h"
#include "test_support.h"

namespace zentaline {
namespace {

using namespace std::string_literals;
using test::ListDir;

// A directory after writes: the settings file and the writers' lock file beside it.
const std::vector<std::string> kWrittenDir{".zentaline.ini.lock", "zentaline.ini"};
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(ini_file_write, changes_only_the_bytes_it_must) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nothing: no file yet
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  } cases[] = {
      // Replacing a value keeps comments, blank lines, the spacing around it and the
      // key's own spelling.
      {"untidy hand-written file",
       "; my settings\n\n[SYSTEM]\n  ChildCount  =  2  \nexename = draw\n\n[WINDOW0]\nleft=1\n"s,
       "system", "childcount", "3",
       "; my settings\n\n[SYSTEM]\n  ChildCount  =  3  \nexename = draw\n\n[WINDOW0]\nleft=1\n"s},
      {"CR LF with BOM", "\xEF\xBB\xBF; c\r\n[A]\r\nk = old \r\nz=1\r\n"s, "A", "K", "new",
       "\xEF\xBB\xBF; c\r\n[A]\r\nk = new \r\nz=1\r\n"s},
      {"CR alone", "[A]\rk=1\rm=2\r"s, "A", "m", "33", "[A]\rk=1\rm=33\r"s},
      {"first of duplicate keys", "[A]\ndup=first\ndup=second\n"s, "A", "dup", "changed",
       "[A]\ndup=changed\ndup=second\n"s},
      {"first of duplicate sections", "[D]\nk=1\n[D]\nk=2\n"s, "D", "k", "9",
       "[D]\nk=9\n[D]\nk=2\n"s},
      {"empty value", "[A]\nk=\nz=1\n"s, "A", "k", "v", "[A]\nk=v\nz=1\n"s},
      {"blank value", "[A]\nk=   \n"s, "A", "k", "v", "[A]\nk=   v\n"s},
      {"quoted value", "[A]\nq=\"old\"\n"s, "A", "q", "new", "[A]\nq=new\n"s},
      {"value cut by NUL", "[A]\nb=x\0y\nc=1\n"s, "A", "b", "new", "[A]\nb=new\0y\nc=1\n"s},
      // A new key follows the section's last entry, before comments, blank lines and
      // the next header, and takes the file's line end.
      {"new key before comment and blank lines", "[A]\na=1\n; about B\n\n[B]\nb=1\n"s, "A", "n",
       "2", "[A]\na=1\nn=2\n; about B\n\n[B]\nb=1\n"s},
      {"new key in CR LF file", "[A]\r\na=1\r\n\r\n[B]\r\n"s, "a", "n", "2",
       "[A]\r\na=1\r\nn=2\r\n\r\n[B]\r\n"s},
      {"new key in section without entries", "[A]\n\n[B]\nb=1\n"s, "A", "n", "2",
       "[A]\nn=2\n\n[B]\nb=1\n"s},
      {"new key at end without line end", "[A]\na=1"s, "A", "n", "2", "[A]\na=1\nn=2"s},
      {"new key in first of duplicate sections", "[D]\nk=1\n[D]\nk=2\n"s, "D", "n", "x",
       "[D]\nk=1\nn=x\n[D]\nk=2\n"s},
      {"new key before the first header", "top=1\n[A]\n"s, "", "n", "2", "top=1\nn=2\n[A]\n"s},
      // A new section goes at the end, after a line end added where one is missing.
      {"new section after missing line end", "[A]\na=1"s, "B", "k", "v", "[A]\na=1\n[B]\nk=v\n"s},
      {"new section after blank lines", "[A]\na=1\n\n"s, "B", "k", "v", "[A]\na=1\n\n[B]\nk=v\n"s},
      {"new section in CR LF file", "[A]\r\na=1\r\n"s, "B", "k", "v",
       "[A]\r\na=1\r\n[B]\r\nk=v\r\n"s},
      {"new section in CR file", "[A]\ra=1"s, "B", "k", "v", "[A]\ra=1\r[B]\rk=v\r"s},
      {"new section after a BOM alone", "\xEF\xBB\xBF"s, "B", "k", "v", "\xEF\xBB\xBF[B]\nk=v\n"s},
      {"names written trimmed", ""s, " New ", "\tk ", "v", "[New]\nk=v\n"s},
      {"new file uses LF", std::nullopt, "WINDOW0", "left", "5", "[WINDOW0]\nleft=5\n"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("zentaline.ini");
    if (c.before) WriteBytes(path, *c.before);
    IniFile ini(path);
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ReadBytes(path), c.after);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value);
    EXPECT_EQ(ListDir(dir.path()), kWrittenDir);
  }
}

TEST(ini_file_write, unchanged_value_leaves_the_file_untouched) {
  struct Case {
    const char* stored;
    const char* written;
  } cases[] = {
      {"k=same", "same"},
      {"k =  same  ", "same"},
      {"k=\"same\"", "same"},  // reads as the same value
      {"k=same", "  same "},   // would read back as the same value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TempDir dir;
    const std::string path = dir.File("zentaline.ini");
    const std::string before = "[A]\n"s + c.stored + "\n";
    WriteBytes(path, before);
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    const struct stat was = StatOf(path);
    IniFile(path).WriteString("A", "k", c.written);
    const struct stat is = StatOf(path);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(is.st_mtim.tv_sec, was.st_mtim.tv_sec);
  }
}

TEST(ini_file_write, refuses_names_and_values_that_would_break_lines) {
  struct Case {
    const char* name;
    std::string section;
    std::string key;
    std::string value;
  } cases[] = {
      {"LF in value", "A", "k", "1\n[B]\nk=2"},
      {"CR in value", "A", "k", "1\r"},
      {"NUL in value", "A", "k", "1\0x"s},
      {"LF in key", "A", "k\nx", "1"},
      {"CR in key", "A", "k\r", "1"},
      {"'=' in key", "A", "k=x", "1"},
      {"key starting with '['", "A", "[B]", "1"},
      {"key starting with ';'", "A", ";k", "1"},
      {"key starting with '[' after blanks", "A", "  [B", "1"},
      {"LF in section", "A\nB", "k", "1"},
      {"CR in section", "A\r", "k", "1"},
      {"']' in section", "A]x", "k", "1"},
      // "[B\0]" would read as no header, so the entry would join the section before.
      {"NUL in section", "B\0"s, "k", "1"},
  };
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  const std::string before = "[A]\nk=0\n";
  WriteBytes(path, before);
  IniFile ini(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ini.WriteString(c.section, c.key, c.value);
      ADD_FAILURE() << "no WriteError";
    } catch (const WriteError& e) {
      EXPECT_EQ(std::string(e.what()), path + " に書き込めません");
    }
    EXPECT_EQ(ReadBytes(path), before);
  }
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"zentaline.ini"});
}

TEST(ini_file_write, missing_directory_is_a_write_error) {
  TempDir dir;
  const std::string path = dir.File("absent/zentaline.ini");
  IniFile ini(path);
  try {
    ini.WriteInteger("A", "k", 1);
    ADD_FAILURE() << "no WriteError";
  } catch (const WriteError& e) {
    EXPECT_EQ(std::string(e.what()), path + " に書き込めません");
  }
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

// Runs `body` in a forked child that permission bits bind: when the tests run as root
// the child becomes nobody (65534). Returns the child's exit code; 77 means the switch
// could not be made.
int RunUnprivileged(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
         ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(77);
    }
    int code = 1;
    try {
      code = body();
    } catch (...) {
      code = 2;
    }
    ::_exit(code);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ini_file_write, read_only_file_or_directory_is_a_write_error) {
  constexpr int kWriteError = 0, kWritten = 10, kOtherError = 11, kCannotSetUp = 77;
  struct Case {
    const char* name;
    mode_t fileMode;
    mode_t dirMode;
    const char* value;
    int expected;
  } cases[] = {
      // rename() could replace this file, as its directory is writable: it must not.
      {"read-only file", 0444, 0777, "changed", kWriteError},
      {"read-only directory", 0666, 0555, "changed", kWriteError},
      {"read-only file, value unchanged", 0444, 0555, "old", kWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("zentaline.ini");
    const std::string before = "; keep me\n[A]\nk=old\n";
    WriteBytes(path, before);
    ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), c.dirMode), 0);
    const int code = RunUnprivileged([&] {
      IniFile ini(path);
      // A child that cannot even reach the file proves nothing.
      if (ini.ReadString("A", "k", "") != "old") return kCannotSetUp;
      try {
        ini.WriteString("A", "k", c.value);
        return kWritten;
      } catch (const WriteError& e) {
        return std::string(e.what()) == path + " に書き込めません" ? kWriteError : kOtherError;
      }
    });
    ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
    if (code == kCannotSetUp) GTEST_SKIP() << "cannot run a child bound by permission bits";
    EXPECT_EQ(code, c.expected);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(StatOf(path).st_mode & 07777, c.fileMode);
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"zentaline.ini"});
  }
}

TEST(ini_file_write, keeps_permissions_and_symbolic_links) {
  TempDir dir;
  const std::string real = dir.File("real.ini");
  const std::string link = dir.File("zentaline.ini");
  WriteBytes(real, "[A]\nk=1\n");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(::symlink("real.ini", link.c_str()), 0);
  IniFile(link).WriteString("A", "k", "2");
  EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
  EXPECT_EQ(ReadBytes(real), "[A]\nk=2\n");
  EXPECT_EQ(StatOf(real).st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace zentaline
