#include "text_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace zentaline::platform {
namespace {

TEST(text_decode, utf8_when_valid_else_cp932) {
  struct Case {
    const char* why;
    std::string bytes;
    QString expected;
  } cases[] = {
      {"ASCII", "Hello\n", "Hello\n"},
      {"UTF-8", "こんにちは", QString::fromUtf8("こんにちは")},
      {"CP932", "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd", QString::fromUtf8("こんにちは")},
      {"CP932 half-width katakana", "\xb1\xb2", QString::fromUtf8("ｱｲ")},
      {"CP932 with ASCII", "A\x93\xfa\x96\x7b", QString::fromUtf8("A日本")},
      {"bytes that are neither become U+FFFD", "a\x80z\xff", QString::fromUtf8("a\uFFFDz\uFFFD")},
      {"a lead byte at the end", "ab\x82", QString::fromUtf8("ab\uFFFD")},
      {"an overlong UTF-8 form is read as CP932", "\xc0\xaf", QString::fromUtf8("ﾀｯ")},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(DecodeText(c.bytes), c.expected);
  }
  EXPECT_TRUE(IsValidUtf8("こんにちは"));
  EXPECT_FALSE(IsValidUtf8("\x82\xb1"));
}

}  // namespace
}  // namespace zentaline::platform
