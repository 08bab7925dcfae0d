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

TEST(error_box_text, ends_the_first_line_with_a_dot_when_its_last_byte_sorts_after_it) {
  struct Case {
    std::string message;
    std::string expected;
  } cases[] = {
      {"'0x' は整数ではありません", "'0x' は整数ではありません."},
      {"done.", "done."},
      {"stop!", "stop!"},  // '!' sorts before '.'
      {"", ""},
      // Where a malformed value stands: the dot goes after the message, not the path.
      {"'0xred' は整数ではありません\nセクション [WINDOW0]、キー backcolor、設定ファイル /a/b.ini",
       "'0xred' は整数ではありません.\nセクション [WINDOW0]、キー backcolor、設定ファイル /a/b.ini"},
      {"stop!\nnext line", "stop!\nnext line"},
      {"\nonly a second line", "\nonly a second line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorBoxText(c.message), c.expected);
  }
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
