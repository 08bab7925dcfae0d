#include "message_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace zentaline {
namespace {

using Lines = std::vector<std::string>;
using test::TempDir;

std::string Bytes(std::string_view text) { return std::string(text); }

TEST(message_text, reads_text_mode_lines) {
  const std::string x5000(5000, 'x');
  std::string crOnly;  // pairs of bytes, each followed by a lone CR
  std::string crDropped;
  for (int i = 0; i < 3000; ++i) {
    crOnly += "ab\r";
    crDropped += "ab";
  }
  struct Case {
    const char* why;
    std::string file;
    Lines expected;
  } cases[] = {
      {"CR LF reads as LF", "one\r\ntwo\r\nthree\r\n", {"one\n", "two\n", "three\n"}},
      {"no final line end", "one\r\ntwo\r\nthree", {"one\n", "two\n", "three"}},
      {"a long line comes back in 4095-byte pieces", x5000 + "\n",
       {std::string(4095, 'x'), std::string(905, 'x') + "\n"}},
      {"a line of exactly 4095 bytes leaves its LF as a line of its own",
       std::string(4095, 'y') + "\nz\n", {std::string(4095, 'y'), "\n", "z\n"}},
      {"a UTF-8 character the piece would cut begins the next piece",
       std::string(4094, 'x') + "\xE3\x81\x82" "END\n", {std::string(4094, 'x'), "\xE3\x81\x82" "END\n"}},
      {"so does a four-byte one", std::string(4093, 'x') + "\xF0\x9F\x98\x80\n",
       {std::string(4093, 'x'), "\xF0\x9F\x98\x80\n"}},
      {"and a Shift_JIS one", std::string(4094, 'x') + "\x82\xA0" "END\n",
       {std::string(4094, 'x'), "\x82\xA0" "END\n"}},
      {"Shift_JIS pairs after one ASCII byte", "a" + std::string(4096, '\x82'),
       {"a" + std::string(4094, '\x82'), std::string(2, '\x82')}},
      {"CR alone is dropped: one line, cut in pieces", crOnly,
       {crDropped.substr(0, 4095), crDropped.substr(4095)}},
      {"a NUL cuts the line; its rest and line end are lost", Bytes({"ab\0cd\nnext\n", 11}),
       {"ab", "next\n"}},
      {"a NUL at the start gives an empty line", Bytes({"\0x\nnext\n", 8}), {"", "next\n"}},
      {"0x1A ends the file", "one\ntw\x1Ao\nthree\n", {"one\n", "tw"}},
      {"0x1A at the start: no line", "\x1A" "one\n", {}},
      {"an empty file holds no line", "", {}},
      {"blank lines stay", "\r\n\n", {"\n", "\n"}},
      {"other bytes pass unchanged", "\x82\xa0\xff\t\n", {"\x82\xa0\xff\t\n"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto lines = ReadMessageFile(dir.Write("text.txt", c.file));
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, c.expected);
  }
}

TEST(message_text, a_path_that_gives_no_file_is_not_opened) {
  TempDir dir;
  EXPECT_FALSE(ReadMessageFile(dir.File("missing.txt")).has_value());
  EXPECT_FALSE(ReadMessageFile(dir.path()).has_value());
  if (::geteuid() != 0) {
    const std::string locked = dir.Write("locked.txt", "secret\n");
    ::chmod(locked.c_str(), 0);
    EXPECT_FALSE(ReadMessageFile(locked).has_value());
  }
}

TEST(message_text, endless_or_waiting_input_still_ends) {
  // /dev/zero never ends: the byte bound stops it; every piece is cut at its first NUL.
  const auto zeros = ReadMessageFile("/dev/zero");
  ASSERT_TRUE(zeros.has_value());
  EXPECT_FALSE(zeros->empty());
  for (const auto& line : *zeros) ASSERT_EQ(line, "");

  // A FIFO without a writer neither blocks the open nor the read.
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto fromFifo = ReadMessageFile(fifo);
  ASSERT_TRUE(fromFifo.has_value());
  EXPECT_TRUE(fromFifo->empty());

  // More lines than are kept.
  const auto many = ReadMessageFile(dir.Write("many.txt", std::string(kMaxMessageLines + 500, '\n')));
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ(many->size(), kMaxMessageLines);
}

TEST(message_text, loads_file_fixed_text_or_built_in_message) {
  TempDir dir;
  dir.Write("lines.txt", "one\r\ntwo\r\n");
  dir.Write("empty.txt", "");
  ::mkdir(dir.File("folder").c_str(), 0700);
  struct Case {
    const char* why;
    std::string section;
    Lines expected;
  } cases[] = {
      {"a file's lines", "filename=" + dir.File("lines.txt"), {"one\n", "two\n"}},
      {"a relative name is taken from the settings file's folder", "filename=lines.txt",
       {"one\n", "two\n"}},
      {"fixedtext is not used when a file is named", "filename=lines.txt\r\nfixedtext=Hello",
       {"one\n", "two\n"}},
      {"a missing file: the message, then its name", "filename=" + dir.File("gone.txt"),
       {kMissingFileMessage, "ファイル " + dir.File("gone.txt")}},
      {"a directory counts as missing", "filename=folder",
       {kMissingFileMessage, "ファイル " + dir.File("folder")}},
      {"a missing relative name: the path tried", "filename=gone.txt",
       {kMissingFileMessage, "ファイル " + dir.File("gone.txt")}},
      {"a file without lines gives no line", "filename=empty.txt", {}},
      {"fixedtext without a file", "fixedtext=Hello", {"Hello"}},
      {"an empty filename falls back to fixedtext", "filename=\r\nfixedtext=Hello", {"Hello"}},
      {"neither", "", {kNoTextMessage}},
      {"both empty", "filename=\r\nfixedtext=", {kNoTextMessage}},
  };
  // Started from elsewhere, as a desktop session starts programs.
  char* previous = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir("/"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const IniFile ini(dir.Write("zentaline.ini", "[WINDOW0]\r\n" + c.section + "\r\n"));
    EXPECT_EQ(LoadMessageText(ini, "WINDOW0"), c.expected);
  }
  ASSERT_EQ(::chdir(previous), 0);
  ::free(previous);
}

TEST(message_text, a_relative_file_name_is_found_beside_the_settings_file) {
  using enum PathStyle;
  struct Case {
    const char* filename;
    const char* settings;
    PathStyle style;
    const char* path;
  } cases[] = {
      {"messages.txt", "/home/u/z.ini", Posix, "/home/u/messages.txt"},
      {"texts/a.txt", "/home/u/z.ini", Posix, "/home/u/texts/a.txt"},
      {"../a.txt", "/home/u/z.ini", Posix, "/home/u/../a.txt"},
      {"/srv/a.txt", "/home/u/z.ini", Posix, "/srv/a.txt"},
      {"a.txt", "/z.ini", Posix, "/a.txt"},
      // A settings path without a folder is in the current directory, as is the file.
      {"a.txt", "z.ini", Posix, "a.txt"},
      {"a.txt", "conf/z.ini", Posix, "conf/a.txt"},
      // A backslash is part of a POSIX name; a drive letter is no root there.
      {"C:\\a.txt", "/home/u/z.ini", Posix, "/home/u/C:\\a.txt"},
      {"a.txt", "/home/u\\x/z.ini", Posix, "/home/u\\x/a.txt"},
      {"", "/home/u/z.ini", Posix, ""},
      {"messages.txt", "C:\\Zentaline\\zentaline.ini", Windows, "C:\\Zentaline\\messages.txt"},
      {"sub\\a.txt", "C:/Zentaline/zentaline.ini", Windows, "C:/Zentaline/sub\\a.txt"},
      {"D:\\texts\\a.txt", "C:\\Zentaline\\zentaline.ini", Windows, "D:\\texts\\a.txt"},
      {"d:a.txt", "C:\\Zentaline\\zentaline.ini", Windows, "d:a.txt"},
      {"\\\\server\\share\\a.txt", "C:\\z\\zentaline.ini", Windows, "\\\\server\\share\\a.txt"},
      {"\\a.txt", "C:\\z\\zentaline.ini", Windows, "\\a.txt"},
      {"/a.txt", "C:\\z\\zentaline.ini", Windows, "/a.txt"},
      {"a.txt", "C:zentaline.ini", Windows, "C:a.txt"},
      {"a.txt", "zentaline.ini", Windows, "a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filename) + " beside " + c.settings);
    EXPECT_EQ(MessageFilePath(c.filename, c.settings, c.style), c.path);
  }
}

// What a window shows, loaded once, and whether a later edit of its section names another
// source: only filename, and fixedtext while no file is named, count.
TEST(message_text, source_changes_only_when_filename_or_the_shown_fixedtext_does) {
  TempDir dir;
  const std::string file = dir.Write("lines.txt", "one\n");
  struct Case {
    const char* why;
    std::string shown;
    std::string edited;
    bool changed;
  } cases[] = {
      {"fixedtext edited", "fixedtext=Hello", "fixedtext=Bye", true},
      {"fixedtext the same, other keys edited", "fixedtext=Hello\r\nmovepix=1",
       "movepix=4\r\nfixedtext=Hello\r\nbackcolor=000000ff", false},
      {"fixedtext only re-quoted, as readers see it the same", "fixedtext=Hello",
       "fixedtext=\"Hello\"", false},
      {"fixedtext removed: the no-text message instead", "fixedtext=Hello", "", true},
      {"a file named instead of fixedtext", "fixedtext=Hello", "filename=" + file, true},
      {"another file named", "filename=" + file, "filename=" + dir.File("other.txt"), true},
      {"the file no longer named: fixedtext instead", "filename=" + file + "\r\nfixedtext=Hi",
       "fixedtext=Hi", true},
      {"fixedtext edited while a file is named: not shown", "filename=" + file + "\r\nfixedtext=Hi",
       "filename=" + file + "\r\nfixedtext=Bye", false},
      {"a missing file still named", "filename=" + dir.File("gone.txt"),
       "filename=" + dir.File("gone.txt"), false},
      {"nothing configured, before and after", "", "chginterval=5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const IniFile ini(dir.Write("zentaline.ini", "[WINDOW0]\r\n" + c.shown + "\r\n"));
    MessageText text(ini, "WINDOW0");
    text.Load();
    const std::vector<std::string> shown = text.Lines();
    EXPECT_FALSE(text.SourceChanged());
    dir.Write("zentaline.ini", "[WINDOW0]\r\n" + c.edited + "\r\n");
    EXPECT_EQ(text.SourceChanged(), c.changed);
    EXPECT_EQ(text.Lines(), shown) << "asking reloads nothing";
    text.Load();
    EXPECT_FALSE(text.SourceChanged()) << "the reload shows the edited source";
  }
}

}  // namespace
}  // namespace zentaline
