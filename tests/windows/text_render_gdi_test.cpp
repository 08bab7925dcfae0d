// The GDI renderer of the caption text, under Wine with the prefix's Japanese fonts.

#include "text_render_gdi.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zentaline {
namespace {

constexpr int kDpi = 96;
constexpr std::uint32_t kBack = 0x00FFEECC;  // ColorValue: red CC, green EE, blue FF
constexpr std::uint32_t kInk = 0x00112233;

// "ＭＳ Ｐゴシック" as UTF-8, the default face of the settings.
const std::string kFace = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";

FontSpec Font(std::uint8_t style = 0) { return FontSpec{.name = kFace, .size = 12, .color = kInk, .style = style}; }

// The columns of the image holding any pixel other than the back colour: [first, last].
std::pair<int, int> InkColumns(const GdiImage& image, int top = 0, int bottom = -1) {
  if (bottom < 0) bottom = image.Height();
  int first = -1, last = -1;
  for (int x = 0; x < image.Width(); ++x)
    for (int y = top; y < bottom; ++y)
      if (image.Pixel(x, y) != kBack) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

std::pair<int, int> InkRows(const GdiImage& image) {
  int first = -1, last = -1;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (image.Pixel(x, y) != kBack) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

bool SamePixels(const GdiImage& a, const GdiImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

TEST(text_render_gdi, one_line_layout_is_twice_the_text_wide_with_the_text_in_its_left_half) {
  const GdiRenderResult r = RenderTextGdi(Font(), kBack, {"Hello"}, 0, 0, kDpi, false);
  ASSERT_GT(r.textWidth, 0);
  ASSERT_GT(r.textHeight, 0);
  EXPECT_EQ(r.image.Width(), 2 * r.textWidth);
  EXPECT_EQ(r.image.Height(), r.textHeight);
  EXPECT_EQ(r.outerHeight, r.textHeight);
  EXPECT_FALSE(r.minOuterWidth);
  EXPECT_EQ(r.fontSize, 12);
  const auto [first, last] = InkColumns(r.image);
  EXPECT_GE(first, 0) << "no text drawn";
  EXPECT_LT(last, r.textWidth) << "text reaches into the blank half";
}

TEST(text_render_gdi, a_line_is_measured_with_its_line_end_and_drawn_without_it) {
  const GdiRenderResult bare = RenderTextGdi(Font(), kBack, {"Hello"}, 0, 1, kDpi, false);
  const GdiRenderResult withEnd = RenderTextGdi(Font(), kBack, {"Hello\n"}, 0, 1, kDpi, false);
  EXPECT_GT(withEnd.textWidth, bare.textWidth);
  EXPECT_EQ(withEnd.textHeight, bare.textHeight);
  EXPECT_EQ(InkColumns(withEnd.image), InkColumns(bare.image));
}

TEST(text_render_gdi, column_layout_stacks_all_lines_at_the_font_pixel_height) {
  const std::vector<std::string> lines = {"ab", "abcdefgh", "abc"};
  const GdiRenderResult r = RenderTextGdi(Font(), kBack, lines, 0, 3, kDpi, false);
  const GdiRenderResult widest = RenderTextGdi(Font(), kBack, {"abcdefgh"}, 0, 0, kDpi, false);
  EXPECT_EQ(r.textWidth, widest.textWidth);
  EXPECT_EQ(r.textHeight, 3 * widest.textHeight);
  EXPECT_EQ(r.image.Width(), r.textWidth);
  EXPECT_EQ(r.image.Height(), 2 * r.textHeight);
  EXPECT_EQ(r.minOuterWidth, r.textWidth);
  EXPECT_FALSE(r.outerHeight);
  // 12 points at 96 dpi: rows start every 16 pixels, so nothing is drawn past three rows'
  // cells and the third row has ink below y = 32.
  const int cell = widest.textHeight;
  const auto [top, bottom] = InkRows(r.image);
  EXPECT_GE(top, 0);
  EXPECT_LT(bottom, 2 * 16 + cell);
  EXPECT_GE(InkColumns(r.image, 2 * 16 + 1, 2 * 16 + cell).first, 0);
  EXPECT_EQ(InkColumns(r.image, 2 * 16 + cell, r.image.Height()).first, -1);
}

TEST(text_render_gdi, blank_empty_and_missing_lines_render_background_only) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::int32_t index;
  };
  const Case cases[] = {
      {"a line of blanks keeps its measured size", {"    "}, 0},
      {"an empty list renders one empty line", {}, 0},
      {"an index outside the list renders one empty line", {"Hello"}, 5},
      {"a negative index likewise", {"Hello"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const GdiRenderResult r = RenderTextGdi(Font(), kBack, c.lines, c.index, 0, kDpi, false);
    EXPECT_GE(r.image.Width(), 1);
    EXPECT_GE(r.image.Height(), 1);
    EXPECT_GT(r.textHeight, 0) << "an empty line still has the cell height";
    EXPECT_EQ(InkColumns(r.image).first, -1);
  }
}

TEST(text_render_gdi, shift_jis_and_utf8_bytes_of_one_text_render_alike) {
  const std::string utf8 = "\xE5\xAD\x97\xE5\xB9\x95 Zentaline";  // 字幕 Zentaline
  const std::string sjis = "\x8E\x9A\x96\x8B Zentaline";
  const GdiRenderResult a = RenderTextGdi(Font(), kBack, {utf8}, 0, 0, kDpi, false);
  const GdiRenderResult b = RenderTextGdi(Font(), kBack, {sjis}, 0, 0, kDpi, false);
  EXPECT_GT(a.textWidth, 0);
  EXPECT_TRUE(SamePixels(a.image, b.image));
}

TEST(text_render_gdi, without_antialiasing_only_the_two_colours_appear) {
  const GdiRenderResult r = RenderTextGdi(Font(kFontBold), kBack, {"Zentaline 字幕"}, 0, 0, kDpi, true);
  std::set<std::uint32_t> colours;
  for (int y = 0; y < r.image.Height(); ++y)
    for (int x = 0; x < r.image.Width(); ++x) colours.insert(r.image.Pixel(x, y));
  EXPECT_EQ(colours, (std::set<std::uint32_t>{kBack, kInk}));
}

TEST(text_render_gdi, style_bits_and_size_reach_the_font) {
  const GdiRenderResult plain = RenderTextGdi(Font(), kBack, {"Zentaline"}, 0, 0, kDpi, false);
  const GdiRenderResult bold = RenderTextGdi(Font(kFontBold), kBack, {"Zentaline"}, 0, 0, kDpi, false);
  const GdiRenderResult underline =
      RenderTextGdi(Font(kFontUnderline), kBack, {"Zentaline"}, 0, 0, kDpi, false);
  EXPECT_GT(bold.textWidth, plain.textWidth);
  EXPECT_GT(InkRows(underline.image).second, InkRows(plain.image).second) << "underline below the glyphs";

  // 12 points at 96 dpi is a 16-pixel character height.
  const platform::UniqueFont font = MakeGdiFont(Font(), kDpi, false);
  const platform::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  const platform::SelectedObject selected(dc.Get(), font.Get());
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(dc.Get(), &metrics));
  EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 16);
  // The Japanese Windows face stands for a font that has the Japanese glyphs.
  WORD glyph = 0;
  ASSERT_EQ(GetGlyphIndicesW(dc.Get(), L"\u5B57", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS), 1u);
  EXPECT_NE(glyph, 0xFFFF);
}

}  // namespace
}  // namespace zentaline
