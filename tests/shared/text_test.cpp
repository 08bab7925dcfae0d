#include "text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zentaline {
namespace {

TEST(trim, removes_every_byte_up_to_32_at_both_ends_only) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\r\n\t\x01 word \x1f\r\n", "word"},
      {"\0x\0"s, "x"},
      {"   ", ""},
      {"", ""},
      // 0x7F and bytes from 0x80 up are text, also at the ends.
      {"\x7F!\x81", "\x7F!\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Trim(c.text), c.expected);
  }
}

TEST(whole_character_length, keeps_no_character_the_end_cuts) {
  struct Case {
    const char* why;
    std::string bytes;
    std::size_t expected;
  } cases[] = {
      {"ASCII", "abc", 3},
      {"empty", "", 0},
      {"whole UTF-8", "a\xE3\x81\x82", 4},
      {"UTF-8 cut after its lead byte", "a\xE3", 1},
      {"UTF-8 cut after two of three bytes", "a\xE3\x81", 1},
      {"four-byte UTF-8 cut after three", "ab\xF0\x9F\x98", 2},
      {"two-byte UTF-8 cut", "\xC3\xA9\xC3", 2},
      {"Shift_JIS pair whole", "a\x82\xA0", 3},
      {"Shift_JIS lead byte at the end", "\x82\xA0\x82", 2},
      // 0x82 0x82 is no UTF-8: the text is Shift_JIS, whose pairs run from the start.
      {"Shift_JIS pairs of one byte value", "\x82\x82\x82", 2},
      {"Shift_JIS half-width katakana are single bytes", "\xB1\xB1\xB1", 3},
      // Not UTF-8 before the cut: read as Shift_JIS, where E3 leads a pair.
      {"a Shift_JIS text that looks cut as UTF-8", "\x82\xA0\xE3", 2},
      // A surrogate and an overlong form are no UTF-8, but whole Shift_JIS.
      {"a surrogate", "\xED\xA0\x80", 3},
      {"an overlong form", "\xC0\x80", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(WholeCharacterLength(c.bytes), c.expected);
  }
}

TEST(error_box_text, ends_the_first_line_with_a_full_stop_when_its_last_byte_sorts_after_a_dot) {
  struct Case {
    std::string message;
    std::string expected;
  } cases[] = {
      // A Japanese sentence ends in its own full stop, and gets none when it has one.
      {"'0x' は整数ではありません", "'0x' は整数ではありません。"},
      {"範囲の外です。", "範囲の外です。"},
      {"no such file", "no such file."},
      {"done.", "done."},
      {"stop!", "stop!"},  // '!' sorts before '.'
      {"", ""},
      // Where a malformed value stands: the dot goes after the message, not the path.
      {"'red' は整数ではありません\nセクション [WINDOW0]、キー backcolor、設定ファイル /a/b.ini",
       "'red' は整数ではありません。\nセクション [WINDOW0]、キー backcolor、設定ファイル /a/b.ini"},
      {"stop!\nnext line", "stop!\nnext line"},
      {"\nonly a second line", "\nonly a second line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorBoxText(c.message), c.expected);
  }
}

TEST(error_box_text, lists_several_messages_with_a_blank_line_between_two) {
  EXPECT_EQ(ErrorBoxText(std::vector<std::string>{"'a' は整数ではありません\nキー x", "stop"}),
            "'a' は整数ではありません。\nキー x\n\nstop.");
  EXPECT_EQ(ErrorBoxText(std::vector<std::string>{}), "");
}

TEST(current_exception_message, is_what_a_standard_exception_says_else_unknown) {
  try {
    throw std::runtime_error("no such file");
  } catch (...) {
    EXPECT_EQ(CurrentExceptionMessage(), "no such file");
  }
  try {
    throw 42;
  } catch (...) {
    EXPECT_EQ(CurrentExceptionMessage(), "Unknown exception");
  }
}

}  // namespace
}  // namespace zentaline
