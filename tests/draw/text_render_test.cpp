#include "text_render.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zentaline {
namespace {

constexpr double kDpi = 96.0;
constexpr std::uint32_t kYellow = 0x0000FFFF;  // ColorValue: red and green
constexpr std::uint32_t kBlue = 0x00FF0000;

FontSpec Font(std::string name = "ＭＳ Ｐゴシック", std::int32_t size = 12) {
  return FontSpec{std::move(name), size, kBlue, 0};
}

// Pixels in the rectangle that are not `back`.
int InkIn(const QImage& image, QRect area, QRgb back) {
  area = area.intersected(image.rect());
  int ink = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixel(x, y) != back) ++ink;
    }
  }
  return ink;
}

const QRgb kYellowRgb = qRgb(255, 255, 0);

TEST(text_render, one_line_fills_the_left_half_of_an_image_twice_as_wide) {
  const FontSpec font = Font();
  const QFontMetrics metrics(MakeQFont(font, kDpi));
  const RenderResult r = RenderText(font, kYellow, {"Hello"}, 0, 0, kDpi);

  EXPECT_EQ(r.textWidth, metrics.horizontalAdvance("Hello"));
  EXPECT_EQ(r.textHeight, metrics.height());
  EXPECT_EQ(r.image.size(), QSize(2 * r.textWidth, r.textHeight));
  EXPECT_EQ(r.image.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(r.outerHeight, r.textHeight);
  EXPECT_FALSE(r.minOuterWidth.has_value());
  EXPECT_EQ(r.fontSize, 12);
  EXPECT_GT(InkIn(r.image, QRect(0, 0, r.textWidth, r.textHeight), kYellowRgb), 0);
  EXPECT_EQ(InkIn(r.image, QRect(r.textWidth, 0, r.textWidth, r.textHeight), kYellowRgb), 0);
  for (int y = 0; y < r.image.height(); ++y) {
    for (int x = 0; x < r.image.width(); ++x) ASSERT_EQ(qAlpha(r.image.pixel(x, y)), 255);
  }
}

TEST(text_render, a_stored_line_end_is_measured_but_not_drawn) {
  const FontSpec font = Font();
  const RenderResult plain = RenderText(font, kYellow, {"Hello"}, 0, 0, kDpi);
  const RenderResult withLf = RenderText(font, kYellow, {"Hello\n"}, 0, 0, kDpi);
  const RenderResult padded = RenderText(font, kYellow, {"  Hello\r\n"}, 0, 0, kDpi);
  EXPECT_GT(withLf.textWidth, plain.textWidth);
  EXPECT_GT(padded.textWidth, withLf.textWidth);
  // Only the trimmed text is drawn, at the left edge.
  const QRect hello(0, 0, plain.textWidth, plain.textHeight);
  EXPECT_EQ(withLf.image.copy(hello), plain.image.copy(hello));
  EXPECT_EQ(padded.image.copy(hello), plain.image.copy(hello));
  EXPECT_EQ(InkIn(withLf.image, QRect(plain.textWidth, 0, 10000, 100), kYellowRgb), 0);
}

TEST(text_render, blank_or_missing_lines_render_background_only) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::int32_t lineIndex, dir;
    bool hasWidth;
  } cases[] = {
      {"a line of blanks keeps its measured size", {"   \t  "}, 0, 0, true},
      {"an empty list", {}, 0, 0, false},
      {"an index past the list", {"Hello"}, 3, 0, false},
      {"a negative index", {"Hello"}, -1, 1, false},
      {"an empty list in a column", {}, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RenderResult r = RenderText(Font(), kYellow, c.lines, c.lineIndex, c.dir, kDpi);
    EXPECT_EQ(r.textWidth > 0, c.hasWidth);
    ASSERT_FALSE(r.image.isNull());
    EXPECT_EQ(InkIn(r.image, r.image.rect(), kYellowRgb), 0);
  }
}

TEST(text_render, column_layout_stacks_lines_at_the_font_pixel_height) {
  const FontSpec font = Font("DejaVu Sans", 12);
  const QFont qfont = MakeQFont(font, kDpi);
  const QFontMetrics metrics(qfont);
  const std::vector<std::string> lines = {"W\n", "WWWWWWWW\n", "WW"};
  const RenderResult r = RenderText(font, kYellow, lines, 0, 3, kDpi);

  const int cell = metrics.height();
  const int rowStep = 16;  // 12 pt at 96 dpi
  ASSERT_EQ(qfont.pixelSize(), rowStep);
  EXPECT_EQ(r.textWidth, RenderText(font, kYellow, lines, 1, 0, kDpi).textWidth);
  EXPECT_EQ(r.textHeight, 3 * cell);
  EXPECT_EQ(r.image.size(), QSize(r.textWidth, 2 * r.textHeight));
  EXPECT_EQ(r.minOuterWidth, r.textWidth);
  EXPECT_FALSE(r.outerHeight.has_value());
  // Only the long second row reaches past the width of "WW"; it starts at y = 16.
  const int wideX = metrics.horizontalAdvance("WW") + 2;
  EXPECT_EQ(InkIn(r.image, QRect(wideX, 0, 1000, rowStep), kYellowRgb), 0);
  EXPECT_GT(InkIn(r.image, QRect(wideX, rowStep, 1000, cell), kYellowRgb), 0);
  EXPECT_EQ(InkIn(r.image, QRect(wideX, 2 * rowStep + cell, 1000, 1000), kYellowRgb), 0);
  // Nothing below the last row.
  EXPECT_EQ(InkIn(r.image, QRect(0, 2 * rowStep + cell, 1000, 10000), kYellowRgb), 0);
}

// The window's side of a rendering, through a port that records sizes.
class SizePort final : public CaptionWindowPort {
 public:
  explicit SizePort(std::int32_t width) : width(width) {}
  void SetStayOnTop(bool) override {}
  void SetWindowColor(std::uint32_t) override {}
  void SetTransparent(bool) override {}
  void MoveTo(std::int32_t, std::int32_t) override {}
  void SetOuterWidth(std::int32_t w) override { width = w; }
  void SetOuterHeight(std::int32_t h) override { height = h; }
  std::int32_t OuterWidth() const override { return width; }
  std::int32_t OuterHeight() const override { return height; }
  std::int32_t VirtualDesktopWidth() const override { return 1920; }
  std::optional<SavedGeometry::Rect> MonitorArea(std::int32_t) const override {
    return std::nullopt;
  }
  void SetClickThrough(bool) override {}
  std::int32_t FontPixelHeight(const FontSpec&) const override { return 16; }
  void SetChangeTimerInterval(std::int64_t) override {}
  std::int32_t width;
  std::int32_t height = 130;
};

TEST(text_render, rendering_resizes_the_window_by_layout) {
  const FontSpec font = Font("DejaVu Sans", 12);
  const std::vector<std::string> lines = {"Hello", "Hello you", "Hi"};
  const RenderResult column = RenderText(font, kYellow, lines, 0, 2, kDpi);
  ASSERT_GT(column.textWidth, 60);
  ASSERT_LT(column.textWidth, 100);
  SizePort narrow(60);
  ApplyRenderGeometry(column, narrow);
  EXPECT_EQ(narrow.width, column.textWidth);
  EXPECT_EQ(narrow.height, 130);
  SizePort wide(100);
  ApplyRenderGeometry(column, wide);
  EXPECT_EQ(wide.width, 100);

  const RenderResult row = RenderText(font, kYellow, lines, 0, 0, kDpi);
  SizePort window(337);
  ApplyRenderGeometry(row, window);
  EXPECT_EQ(window.width, 337);
  EXPECT_EQ(window.height, row.textHeight);
}

TEST(text_render, japanese_face_resolves_to_a_real_font_and_decodes_both_encodings) {
  const FontSpec font = Font();
  EXPECT_EQ(QFontInfo(MakeQFont(font, kDpi)).family(), "IPAPGothic");
  EXPECT_EQ(QFontInfo(MakeQFont(Font("MS UI Gothic"), kDpi)).family(), "IPAPGothic");
  EXPECT_EQ(QFontInfo(MakeQFont(Font("ＭＳ 明朝"), kDpi)).family(), "IPAMincho");

  const std::string utf8 = "こんにちは";
  const std::string cp932 = "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd";
  const RenderResult a = RenderText(font, kYellow, {utf8}, 0, 0, kDpi);
  const RenderResult b = RenderText(font, kYellow, {cp932}, 0, 0, kDpi);
  EXPECT_GT(InkIn(a.image, a.image.rect(), kYellowRgb), 0);
  // Five full-width glyphs, each about as wide as the font is high.
  EXPECT_GT(a.textWidth, 4 * 16);
  EXPECT_EQ(a.image, b.image);
}

TEST(text_render, colours_antialiasing_and_key_transparency) {
  FontSpec font = Font("DejaVu Sans", 20);
  font.color = 0x000000FF;  // red
  // The high byte of a stored colour is not painted.
  const RenderResult r = RenderText(font, 0xAB00FF00, {"Hello"}, 0, 0, kDpi, {.noAntialias = true});
  std::set<QRgb> colours;
  for (int y = 0; y < r.image.height(); ++y) {
    for (int x = 0; x < r.image.width(); ++x) colours.insert(r.image.pixel(x, y));
  }
  EXPECT_EQ(colours, (std::set<QRgb>{qRgb(0, 255, 0), qRgb(255, 0, 0)}));

  const RenderResult keyed =
      RenderText(font, 0x0000FF00, {"Hello"}, 0, 0, kDpi,
                 {.noAntialias = true, .backColorTransparent = true});
  std::set<QRgb> keyedColours;
  for (int y = 0; y < keyed.image.height(); ++y) {
    for (int x = 0; x < keyed.image.width(); ++x) keyedColours.insert(keyed.image.pixel(x, y));
  }
  EXPECT_EQ(keyedColours, (std::set<QRgb>{qRgba(0, 0, 0, 0), qRgb(255, 0, 0)}));
}

TEST(text_render, qfont_follows_the_font_settings) {
  struct Case {
    const char* why;
    std::int32_t size;
    double dpi;
    std::uint8_t style;
    int pixelSize;
  } cases[] = {
      {"12 pt at 96 dpi", 12, 96, 0, 16},
      {"12 pt at 120 dpi", 12, 120, kFontBold, 20},
      {"a negative size gives the same height", -12, 96, kFontItalic, 16},
      {"size 0 still gives a font", 0, 96, kFontUnderline | kFontStrikeout, 1},
      {"all styles", 9, 96, kFontBold | kFontItalic | kFontUnderline | kFontStrikeout, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const QFont f = MakeQFont(FontSpec{"DejaVu Sans", c.size, 0, c.style}, c.dpi);
    EXPECT_EQ(f.pixelSize(), c.pixelSize);
    EXPECT_EQ(f.bold(), (c.style & kFontBold) != 0);
    EXPECT_EQ(f.italic(), (c.style & kFontItalic) != 0);
    EXPECT_EQ(f.underline(), (c.style & kFontUnderline) != 0);
    EXPECT_EQ(f.strikeOut(), (c.style & kFontStrikeout) != 0);
  }
  EXPECT_EQ(MakeQFont(Font(), kDpi, true).styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
}

// Lines and blocks longer than one X pixmap side are rendered whole, up to their ends; one
// whose image would pass the memory bound is cut at half of what fits, and the blank half
// still follows what is shown.
TEST(text_render, long_lines_and_blocks_render_to_their_end_within_the_memory_bound) {
  const RenderResult line =
      RenderText(Font(), kYellow, {std::string(3500, 'A') + "END"}, 0, 0, kDpi);
  EXPECT_GT(line.textWidth, kMaxImageSide);
  EXPECT_EQ(line.image.width(), 2 * line.textWidth);
  EXPECT_GT(InkIn(line.image, QRect(line.textWidth - 20, 0, 20, line.textHeight), kYellowRgb), 0);
  EXPECT_EQ(InkIn(line.image, QRect(line.textWidth, 0, line.textWidth, line.textHeight), kYellowRgb), 0);

  const std::vector<std::string> rows(3000, "x");
  const RenderResult block = RenderText(Font(), kYellow, rows, 0, 3, kDpi);
  EXPECT_GT(block.textHeight, kMaxImageSide);
  EXPECT_EQ(block.image.height(), 2 * block.textHeight);
  const int rowStep = MakeQFont(Font(), kDpi).pixelSize();
  EXPECT_GT(InkIn(block.image, QRect(0, 2999 * rowStep, block.image.width(), rowStep), kYellowRgb), 0);
  EXPECT_EQ(InkIn(block.image, QRect(0, block.textHeight, block.image.width(), block.textHeight), kYellowRgb), 0);

  const RenderResult cut =
      RenderText(Font("DejaVu Sans", 200), kYellow, {std::string(4095, 'W')}, 0, 0, kDpi);
  EXPECT_LE(std::int64_t{cut.image.width()} * cut.image.height(), kMaxImagePixels);
  EXPECT_EQ(cut.image.width(), 2 * cut.textWidth);
  EXPECT_GT(InkIn(cut.image, QRect(cut.textWidth - 400, 0, 400, cut.textHeight), kYellowRgb), 0);
  EXPECT_EQ(InkIn(cut.image, QRect(cut.textWidth, 0, cut.textWidth, cut.textHeight), kYellowRgb), 0);
}

}  // namespace
}  // namespace zentaline

int main(int argc, char** argv) {
  // Unit tests never use a display, also when the tests are only being listed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
