#include "output_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentaline {
namespace {

using Rect = SavedGeometry::Rect;

// A 1280x1024 output at the origin and an 800x600 one right of it.
const std::vector<Rect> kTwoOutputs = {{0, 0, 1280, 1024}, {1280, 0, 800, 600}};

TEST(output_placement, the_output_holding_the_corner_and_the_margins_within_it) {
  struct Case {
    const char* why;
    Rect window;
    std::size_t output;
    std::int32_t marginLeft, marginTop;
    Rect placed;
  } cases[] = {
      {"on the first output", {100, 200, 800, 40}, 0, 100, 200, {100, 200, 800, 40}},
      {"on the second: margins from its own corner", {1300, 50, 400, 40}, 1, 20, 50,
       {1300, 50, 400, 40}},
      {"reaching past its output's edge stays where asked", {1200, 10, 400, 40}, 0, 1200, 10,
       {1200, 10, 400, 40}},
      {"the first column of the second output", {1280, 0, 10, 10}, 1, 0, 0, {1280, 0, 10, 10}},
      {"left of everything: onto the first output's left edge", {-500, 100, 300, 40}, 0, 0,
       100, {0, 100, 300, 40}},
      {"below the second output: pulled up onto it", {1500, 700, 300, 40}, 1, 220, 560,
       {1500, 560, 300, 40}},
      {"far right: the nearest output, the window kept on it", {5000, 10, 300, 40}, 1, 500, 10,
       {1780, 10, 300, 40}},
      {"larger than the output it is pulled onto: at its edge", {3000, 10, 900, 40}, 1, 0,
       10, {1280, 10, 900, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::optional<OutputPlacement> placement = PlaceOnOutputs(kTwoOutputs, c.window);
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->output, c.output);
    EXPECT_EQ(placement->marginLeft, c.marginLeft);
    EXPECT_EQ(placement->marginTop, c.marginTop);
    EXPECT_EQ(placement->placed, c.placed);
  }
}

TEST(output_placement, no_outputs_give_no_place_and_an_empty_layout) {
  EXPECT_FALSE(PlaceOnOutputs({}, {0, 0, 10, 10}).has_value());
  EXPECT_EQ(LayoutBounds({}), Rect{});
}

TEST(output_placement, layout_bounds_cover_every_output) {
  EXPECT_EQ(LayoutBounds(kTwoOutputs), (Rect{0, 0, 2080, 1024}));
  EXPECT_EQ(LayoutBounds({{-800, 100, 800, 600}, {0, 0, 1280, 1024}}),
            (Rect{-800, 0, 2080, 1024}));
}

}  // namespace
}  // namespace zentaline
