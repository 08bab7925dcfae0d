#include "uncovered_area.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zentaline {
namespace {

using Rect = UncoveredArea::Rect;

struct Copy {
  std::int32_t clientWidth, clientHeight, x, y, imageWidth, imageHeight;
};

std::vector<Rect> Fill(UncoveredArea& area, const Copy& c) {
  const UncoveredArea::Strips strips =
      area.Present(c.clientWidth, c.clientHeight, c.x, c.y, c.imageWidth, c.imageHeight);
  return {strips.begin(), strips.end()};
}

std::string Show(const std::vector<Rect>& rects) {
  std::string text;
  for (const Rect& r : rects)
    text += "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
            "x" + std::to_string(r.height) + ")";
  return text;
}

TEST(uncovered_area, fills_what_the_previous_copy_covered_and_the_new_one_does_not) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* why;
    Copy before;  // what the window shows already
    Copy next;
    std::vector<Rect> fill;
  };
  const Case cases[] = {
      {"moving right leaves the strip behind the image (the trail of a glyph at its left edge)",
       {600, 20, 100, 0, 80, 20}, {600, 20, 103, 0, 80, 20}, {{100, 0, 3, 20}}},
      {"moving left leaves a strip at its right", {600, 20, 100, 0, 80, 20},
       {600, 20, 98, 0, 80, 20}, {{178, 0, 2, 20}}},
      {"moving up leaves the bottom rows", {900, 300, 0, 50, 400, 200}, {900, 300, 0, 49, 400, 200},
       {{0, 249, 400, 1}}},
      {"moving down leaves the top rows", {900, 300, 0, 50, 400, 200}, {900, 300, 0, 52, 400, 200},
       {{0, 50, 400, 2}}},
      {"a smaller rendering in place leaves the old one's bottom and right",
       {900, 300, 0, 40, 700, 260}, {900, 300, 0, 40, 280, 104},
       {{0, 144, 700, 156}, {280, 40, 420, 104}}},
      {"a jump further than the image's size leaves the whole old copy",
       {600, 20, 100, 0, 80, 20}, {600, 20, 300, 0, 80, 20}, {{100, 0, 80, 20}}},
      {"the same place: nothing", {600, 20, 100, 0, 80, 20}, {600, 20, 100, 0, 80, 20}, {}},
      {"only the part inside the window counts", {600, 20, -50, 0, 80, 20},
       {600, 20, 590, 0, 80, 20}, {{0, 0, 30, 20}}},
      {"a copy that lay wholly outside left nothing", {600, 20, -200, 0, 80, 20},
       {600, 20, -199, 0, 80, 20}, {}},
      {"a window that shrank keeps only its own part of the old copy", {600, 100, 0, 0, 600, 100},
       {300, 40, 0, 0, 100, 40}, {{100, 0, 200, 40}}},
      {"an image that leaves the window entirely", {600, 20, 590, 0, 80, 20},
       {600, 20, 601, 0, 80, 20}, {{590, 0, 10, 20}}},
      {"an empty image", {600, 20, 100, 0, 80, 20}, {600, 20, 100, 0, 0, 0}, {{100, 0, 80, 20}}},
      {"positions at the 32-bit limits", {600, 20, kMax, kMin, kMax, kMax},
       {600, 20, kMin, kMin, kMax, kMax}, {}},
      {"a huge image reaching into the window from far left", {600, 20, 0, 0, 600, 20},
       {600, 20, kMin, 0, kMax, 20}, {{0, 0, 600, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    UncoveredArea area;
    // A fresh window shows only its colour: the first copy fills nothing.
    EXPECT_EQ(Show(Fill(area, c.before)), "");
    EXPECT_EQ(Show(Fill(area, c.next)), Show(c.fill));
  }
}

TEST(uncovered_area, after_the_window_colour_changed_fills_everything_around_the_image) {
  struct Case {
    const char* why;
    Copy copy;
    std::vector<Rect> fill;
  };
  const Case cases[] = {
      {"image in the middle", {100, 50, 20, 10, 30, 20},
       {{0, 0, 100, 10}, {0, 30, 100, 20}, {0, 10, 20, 20}, {50, 10, 50, 20}}},
      {"image across the full height", {600, 20, 100, 0, 80, 20}, {{0, 0, 100, 20}, {180, 0, 420, 20}}},
      {"image outside", {600, 20, 700, 0, 80, 20}, {{0, 0, 600, 20}}},
      {"image covering all", {600, 20, -10, 0, 700, 20}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    UncoveredArea area;
    Fill(area, c.copy);
    area.InvalidateAll();
    EXPECT_EQ(Show(Fill(area, c.copy)), Show(c.fill));
    // Once filled, only what the image left is stale again.
    EXPECT_EQ(Show(Fill(area, c.copy)), "");
  }
}

// A small window painted pixel by pixel through random copies (moves, renderings of other
// sizes, resizes, colour changes): after every copy each pixel outside the image is the
// window colour, and no fill touches the image or leaves the window.
TEST(uncovered_area, no_pixel_outside_the_image_keeps_an_earlier_copy) {
  std::mt19937 random(20261225);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  constexpr int kMaxSide = 40;
  // 0: window colour, 1: image (of any copy), 2: an old window colour.
  std::vector<int> pixels(kMaxSide * kMaxSide, 0);
  auto at = [&](int x, int y) -> int& { return pixels[y * kMaxSide + x]; };
  UncoveredArea area;
  int width = 30, height = 20;
  for (int step = 0; step < 5000; ++step) {
    SCOPED_TRACE(step);
    const int event = between(0, 19);
    if (event == 0) {
      // A resize: what falls outside the window is gone; new parts show the window colour
      // (pixels outside the window are kept at 0).
      width = between(1, kMaxSide);
      height = between(1, kMaxSide);
      for (int y = 0; y < kMaxSide; ++y)
        for (int x = 0; x < kMaxSide; ++x)
          if (x >= width || y >= height) at(x, y) = 0;
    } else if (event == 1) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if (at(x, y) == 0) at(x, y) = 2;
      area.InvalidateAll();
    }
    const Copy copy{width, height, between(-50, 50), between(-50, 50), between(0, 60),
                    between(0, 60)};
    const auto inImage = [&](int x, int y) {
      return x >= copy.x && x < copy.x + copy.imageWidth && y >= copy.y &&
             y < copy.y + copy.imageHeight;
    };
    for (const Rect& r : Fill(area, copy)) {
      ASSERT_GT(r.width, 0);
      ASSERT_GT(r.height, 0);
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.width, width);
      ASSERT_LE(r.y + r.height, height);
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
          ASSERT_FALSE(inImage(x, y)) << x << "," << y;
          at(x, y) = 0;
        }
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (inImage(x, y)) {
          at(x, y) = 1;
        } else {
          ASSERT_EQ(at(x, y), 0) << x << "," << y;
        }
      }
  }
}

}  // namespace
}  // namespace zentaline
