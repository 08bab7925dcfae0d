#include "settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ini_file.h"
#include "test_support.h"

namespace zentaline {
namespace {

namespace window = settings::window;
using settings::SettingProblems;

// Every number key reads by its range: a value that is no number or lies outside gives
// the key's default or the nearest value in range, and says so; keys that take every
// number (their out-of-range meaning is part of the key) never do.
TEST(settings_read, numbers_outside_their_key_s_range_are_problems_with_a_stated_result) {
  struct Case {
    const settings::IntKey& key;
    const char* stored;  // nullptr: the key is missing
    std::int32_t expected;
    const char* problem;  // the message's first line; nullptr: none
  } cases[] = {
      {window::movepix, nullptr, 1, nullptr},
      {window::movepix, "7", 7, nullptr},
      {window::movepix, "abc", 1, "'abc' は整数ではありません"},
      {window::movepix, "", 1, "'' は整数ではありません"},
      {window::movepix, "-3", 1, "'-3' は範囲（0～32767）の外です。既定値 1 を使います"},
      {window::movepix, "0", 0, nullptr},  // a standing text
      {window::scrolldir, "7", 0, "'7' は範囲（0～3）の外です。既定値 0 を使います"},
      {window::scrolldir, "$3", 3, nullptr},
      {window::fontsize, "0", 12, "'0' は範囲（1～1638）の外です。既定値 12 を使います"},
      {window::fontsize, "1638", 1638, nullptr},
      {window::fontstylebold, "2", 0, "'2' は範囲（0～1）の外です。既定値 0 を使います"},
      {window::transparent, "-1", 0, "'-1' は範囲（0～1）の外です。既定値 0 を使います"},
      {window::smooth, "1", 1, nullptr},
      {window::clickthrough, "5", 0, "'5' は範囲（0～1）の外です。既定値 0 を使います"},
      {window::linechgcount, "0", 1, "'0' は範囲（1 以上）の外です。最も近い 1 を使います"},
      {settings::sys::childcount, "5000", 1000,
       "'5000' は範囲（0～1000）の外です。最も近い 1000 を使います"},
      {settings::sys::childcount, "-1", 0, "'-1' は範囲（0～1000）の外です。最も近い 0 を使います"},
      // Keys whose every number has a meaning of its own.
      {window::threadpri, "99", 99, nullptr},
      {window::drawinterval, "-5", -5, nullptr},
      {window::chginterval, "-1", -1, nullptr},
      {window::monitor, "-7", -7, nullptr},
      {window::stayontop, "-1", -1, nullptr},
      {settings::sys::readinterval, "-1", -1, nullptr},
      {window::left, "-2147483648", INT32_MIN, nullptr},
      // Every key still needs a number.
      {window::threadpri, "high", 3, "'high' は整数ではありません"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key.name) + "=" + (c.stored ? c.stored : "(missing)"));
    const std::string path = dir.Write(
        "z.ini", c.stored ? "[S]\n" + std::string(c.key.name) + "=" + c.stored + "\n" : "[S]\n");
    const IniFile ini(path);
    SettingProblems problems;
    EXPECT_EQ(settings::Read(ini, "S", c.key, problems), c.expected);
    EXPECT_EQ(settings::Read(ini, "S", c.key), c.expected) << "the reader without problems";
    if (!c.problem) {
      EXPECT_TRUE(problems.empty());
      continue;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].key, c.key.name);
    EXPECT_EQ(problems[0].text, c.stored);
    EXPECT_EQ(problems[0].message, std::string(c.problem) + "\nセクション [S]、キー " +
                                       std::string(c.key.name) + "、設定ファイル " + path);
  }
}

TEST(settings_read, sizes_take_the_nearest_in_range_and_colours_quote_what_is_stored) {
  test::TempDir dir;
  const IniFile ini(dir.Write("z.ini", "[S]\nwidth=-100\nheight=100000\nbackcolor=red\n"));
  SettingProblems problems;
  EXPECT_EQ(settings::Read(ini, "S", window::width, 640, problems), 0);
  EXPECT_EQ(settings::Read(ini, "S", window::height, 20, problems), 32767);
  EXPECT_EQ(settings::Read(ini, "S", window::backcolor, problems), 0x00FFFFFFu);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].message.substr(0, problems[0].message.find('\n')),
            "'-100' は範囲（0～32767）の外です。最も近い 0 を使います");
  EXPECT_EQ(problems[1].text, "100000");
  EXPECT_EQ(problems[2].key, "backcolor");
  EXPECT_EQ(problems[2].text, "red");
  EXPECT_EQ(problems[2].message.substr(0, problems[2].message.find('\n')),
            "'red' は整数ではありません");
}

}  // namespace
}  // namespace zentaline
