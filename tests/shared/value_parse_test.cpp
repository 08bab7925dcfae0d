#include "value_parse.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ini_file.h"
#include "settings.h"
#include "test_support.h"

namespace zentaline {
namespace {

using test::TempDir;
using test::WriteBytes;

TEST(parse_integer, follows_the_strict_grammar) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"   42", 42},           // leading spaces are skipped
      {"\t42", std::nullopt},  // but not a tab
      {"42 ", std::nullopt},   // nothing after the digits
      {"12abc", std::nullopt},
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$10", 16},
      {"x1f", 31},
      {"XaB", 171},
      {"0x10", 16},
      {"0XfF", 255},
      {"-$10", -16},  // the sign goes before the prefix
      {"+0x10", 16},
      {"$-10", std::nullopt},
      {"0x+1", std::nullopt},
      {"$FFFFFFFF", -1},  // eight digits with the top bit set are negative
      {"$80000000", INT32_MIN},
      {"$7FFFFFFF", 2147483647},
      {"$123456789", std::nullopt},  // nine significant digits
      {"$000000001", 1},             // leading zeros do not count
      {"0x00000000FF", 255},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"$1G", std::nullopt},
      {"0x0xFF", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(ParseInteger(c.text), c.expected);
  }
}

class StoredValues : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(m_dir.File("zentaline.ini"),
               "[SYSTEM]\n"
               "readinterval=0x10\n"
               "dollar=$10\n"
               "junk=12abc\n"
               "prefixonly=0x\n"
               "upper=0X1F\n"
               "empty=\n"
               "quoted=\"-5\"\n"
               "[WINDOW0]\n"
               "backcolor=ff\n"
               "fontcolor=0xFF\n"
               "dollarcolor=$FF\n"
               "negative=-1\n"
               "empty=\n"
               "high=FF00FF00\n");
  }
  TempDir m_dir;
  IniFile m_ini{m_dir.File("zentaline.ini")};
};

TEST_F(StoredValues, read_integer_takes_0x_and_gives_the_default_when_malformed) {
  struct Case {
    const char* key;
    std::int32_t expected;
  } cases[] = {
      {"readinterval", 16},
      {"dollar", 16},
      {"upper", 31},
      {"quoted", -5},
      {"junk", 3000},
      {"prefixonly", 3000},  // too short for the 0x rule, then a prefix without digits
      {"empty", 3000},
      {"missing", 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(m_ini.ReadInteger("SYSTEM", c.key, 3000), c.expected);
  }
}

TEST_F(StoredValues, read_color_prefixes_the_stored_text_and_throws_when_malformed) {
  EXPECT_EQ(ReadColor(m_ini, "WINDOW0", "backcolor", "00ffffff"), 0x000000FFu);
  EXPECT_EQ(ReadColor(m_ini, "WINDOW0", "high", "00ffffff"), 0xFF00FF00u);
  EXPECT_EQ(ReadColor(m_ini, "WINDOW0", "missing", "00ffffff"), 0x00FFFFFFu);
  // The conversion error's text, quoting the text as stored, then where the value stands.
  struct Case {
    const char* key;
    const char* firstLine;
  } failures[] = {
      {"empty", "'' は整数ではありません"},
      {"fontcolor", "'0xFF' は整数ではありません"},
      {"dollarcolor", "'$FF' は整数ではありません"},
      {"negative", "'-1' は整数ではありません"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.key);
    try {
      ReadColor(m_ini, "WINDOW0", c.key, "00ffffff");
      ADD_FAILURE() << "no ConvertError";
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.what(), std::string(c.firstLine) + "\nセクション [WINDOW0]、キー " + c.key +
                              "、設定ファイル " + m_ini.Path());
    }
  }
}

TEST(format_color, gives_eight_upper_case_digits_that_read_back) {
  EXPECT_EQ(FormatColor(0x00FFFFFF), "00FFFFFF");
  EXPECT_EQ(FormatColor(0x0000FF00), "0000FF00");
  EXPECT_EQ(FormatColor(0xFFFFFFFF), "FFFFFFFF");
  TempDir dir;
  IniFile ini(dir.File("zentaline.ini"));
  ini.WriteString("WINDOW0", "backcolor", FormatColor(0x80ABCDEF));
  EXPECT_EQ(ReadColor(ini, "WINDOW0", "backcolor", "00000000"), 0x80ABCDEFu);
  ini.WriteInteger("WINDOW0", "left", -12);
  EXPECT_EQ(ini.ReadString("WINDOW0", "left", ""), "-12");
}

}  // namespace
}  // namespace zentaline
