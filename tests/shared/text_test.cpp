#include "text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zentaline
