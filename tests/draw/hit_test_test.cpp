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
    HitCode column;   // the column layout: every edge resizes
    HitCode oneLine;  // the one-line layout: the height follows the text
  } cases[] = {
      {"left edge", 1, 25, 100, 50, HTLEFT, HTLEFT},
      {"just inside the left edge", 2, 25, 100, 50, HTCAPTION, HTCAPTION},
      {"outside on the left", -5, 25, 100, 50, HTLEFT, HTLEFT},
      {"right edge at width - 2", 98, 25, 100, 50, HTRIGHT, HTRIGHT},
      {"just inside the right edge", 97, 25, 100, 50, HTCAPTION, HTCAPTION},
      {"top edge", 50, 1, 100, 50, HTTOP, HTCAPTION},
      {"outside at the top", 50, -5, 100, 50, HTTOP, HTCAPTION},
      {"bottom edge at height - 2", 50, 48, 100, 50, HTBOTTOM, HTCAPTION},
      {"just inside the bottom edge", 50, 47, 100, 50, HTCAPTION, HTCAPTION},
      {"top-left corner resizes sideways", 0, 0, 100, 50, HTLEFT, HTLEFT},
      {"bottom-right corner resizes sideways", 99, 49, 100, 50, HTRIGHT, HTRIGHT},
      {"a window 3 wide has no middle", 2, 25, 3, 50, HTRIGHT, HTRIGHT},
      {"a window 3 high has no middle but in one line", 50, 1, 100, 3, HTTOP, HTCAPTION},
      {"sizes at the 32-bit minimum do not wrap", 5, 5, kMin, kMin, HTRIGHT, HTRIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(WMNCHitTest(c.x, c.y, c.width, c.height, false), c.column);
    EXPECT_EQ(WMNCHitTest(c.x, c.y, c.width, c.height, true), c.oneLine);
  }
}

// A drag from each hit code, the window at 100,50 200x40 when it began.
TEST(hit_test, a_drag_moves_what_its_hit_code_names_and_keeps_a_pixel) {
  const SavedGeometry::Rect start{100, 50, 200, 40};
  struct Case {
    const char* why;
    HitCode code;
    std::int32_t dx, dy;
    SavedGeometry::Rect current, expected;
  } cases[] = {
      {"a move takes the place, the size as it is now", HTCAPTION, 30, -20, {100, 50, 200, 60},
       {130, 30, 200, 60}},
      {"the left edge keeps the right one", HTLEFT, 50, 9, start, {150, 50, 150, 40}},
      {"the left edge past the right one", HTLEFT, 500, 0, start, {299, 50, 1, 40}},
      {"the right edge", HTRIGHT, -50, 9, start, {100, 50, 150, 40}},
      {"the right edge past the left one", HTRIGHT, -500, 0, start, {100, 50, 1, 40}},
      {"the top edge keeps the bottom one", HTTOP, 9, 10, start, {100, 60, 200, 30}},
      {"the top edge past the bottom one", HTTOP, 0, 100, start, {100, 89, 200, 1}},
      {"the bottom edge", HTBOTTOM, 9, 25, start, {100, 50, 200, 65}},
      {"the bottom edge past the top one", HTBOTTOM, 0, -100, start, {100, 50, 200, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(DraggedGeometry(c.code, start, c.dx, c.dy, c.current), c.expected);
  }
}

}  // namespace
}  // namespace zentaline
