#include "application.h"

#include <gtest/gtest.h>

namespace zentaline::platform {
namespace {

TEST(application, error_text_ends_with_a_full_stop_when_the_last_byte_sorts_after_a_dot) {
  struct Case {
    std::string message;
    QString expected;
  };
  const Case cases[] = {
      // The conversion error of an empty colour: a Japanese sentence ends in its own stop.
      {"'' は整数ではありません", QStringLiteral("'' は整数ではありません。")},
      {"abc", QStringLiteral("abc.")},
      {"/ends/with/slash/", QStringLiteral("/ends/with/slash/.")},  // '/' sorts after '.'
      {"done.", QStringLiteral("done.")},
      {"stop!", QStringLiteral("stop!")},   // '!' sorts before '.'
      {"minus-", QStringLiteral("minus-")},  // so does '-'
      {"", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorText(c.message), c.expected);
  }
}

}  // namespace
}  // namespace zentaline::platform
