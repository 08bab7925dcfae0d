// The transparency mask of a rendered image: bands of runs of non-key pixels, and the
// rectangles of the part inside an area.
#include <gtest/gtest.h>

#include <QImage>

#include "shape_mask.h"

namespace zentaline::platform {
namespace {

using Rect = ShapeMask::Rect;

// 'X' is ink, anything else the key colour (white).
QImage Picture(const std::vector<std::string>& rows) {
  QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, rows[std::size_t(y)][std::size_t(x)] == 'X' ? 0xFF102030u : 0xFFFFFFFFu);
  return image;
}

TEST(shape_mask, rows_with_the_same_runs_form_one_band_and_cuts_keep_band_order) {
  const ShapeMask mask(Picture({"..XX..X.",
                                "..XX..X.",
                                "XXXXXXXX",
                                "........"}),
                       0xFFFFFF);
  EXPECT_EQ(mask.BandCount(), 3u);
  struct Case {
    const char* why;
    QRect area;
    std::vector<Rect> rects;
  } cases[] = {
      {"the whole image", QRect(0, 0, 8, 4), {{2, 0, 2, 2}, {6, 0, 1, 2}, {0, 2, 8, 1}}},
      {"an area cuts runs and bands", QRect(3, 1, 4, 2), {{3, 1, 1, 1}, {6, 1, 1, 1}, {3, 2, 4, 1}}},
      {"an area reaching past the image", QRect(-100, -100, 1000, 1000),
       {{2, 0, 2, 2}, {6, 0, 1, 2}, {0, 2, 8, 1}}},
      {"an area between runs", QRect(4, 0, 2, 2), {}},
      {"an area beside the image", QRect(8, 0, 50, 4), {}},
      {"an empty area", QRect(0, 0, 0, 0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(mask.Cut(c.area), c.rects);
  }
}

TEST(shape_mask, only_the_key_colour_is_left_out) {
  QImage image = Picture({"XX", "XX"});
  image.setPixel(0, 0, 0xFFFFFFFEu);  // one step from the key: still ink
  image.setPixel(1, 1, 0x00FFFFFFu);  // the key whatever the alpha byte
  EXPECT_EQ(ShapeMask(image, 0xFFFFFF).Cut(QRect(0, 0, 2, 2)),
            (std::vector<Rect>{{0, 0, 2, 1}, {0, 1, 1, 1}}));
  EXPECT_TRUE(ShapeMask(Picture({"..", ".."}), 0xFFFFFF).Empty());
}

}  // namespace
}  // namespace zentaline::platform
