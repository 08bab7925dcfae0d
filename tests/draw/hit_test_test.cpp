#include "hit_test.h"

#include <gtest/gtest.h>

#include <limits>

namespace zentaline {
namespace {

TEST(hit_test, edges_resize_and_the_rest_moves) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* why;
    std::int32_t x, y, width, height;
    HitCode expected;
  } cases[] = {
      {"left edge", 1, 25, 100, 50, HTLEFT},
      {"just inside the left edge", 2, 25, 100, 50, HTCAPTION},
      {"outside on the left", -5, 25, 100, 50, HTLEFT},
      {"right edge at width - 2", 98, 25, 100, 50, HTRIGHT},
      {"just inside the right edge", 97, 25, 100, 50, HTCAPTION},
      {"top edge", 50, 1, 100, 50, HTTOP},
      {"bottom edge at height - 2", 50, 48, 100, 50, HTBOTTOM},
      {"just inside the bottom edge", 50, 47, 100, 50, HTCAPTION},
      {"top-left corner resizes sideways", 0, 0, 100, 50, HTLEFT},
      {"bottom-right corner resizes sideways", 99, 49, 100, 50, HTRIGHT},
      {"a window 3 wide has no middle", 2, 25, 3, 50, HTRIGHT},
      {"sizes at the 32-bit minimum do not wrap", 5, 5, kMin, kMin, HTRIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(WMNCHitTest(c.x, c.y, c.width, c.height), c.expected);
  }
}

}  // namespace
}  // namespace zentaline
