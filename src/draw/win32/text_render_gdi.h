#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "caption_font.h"
#include "render_metrics.h"
#include "win32_handles.h"

// Renders the caption text with GDI into an off-screen image that the scroll step then
// copies onto the window: one line in a row, twice as wide as the text (horizontal
// directions), or all lines in a column, twice as high as the block (vertical ones).
// The image is a 32-bit top-down DIB section selected into its own memory DC, so a tick
// is one BitBlt from that DC.
namespace zentaline {

// The largest image rendered: GDI takes an image of any side, so only its area is bounded
// (256 MB at 32 bits a pixel) and a long line scrolls to its end. Rows beyond the area are
// cut from the image (the scroll engine still uses the measured size).
inline constexpr std::int64_t kMaxGdiImagePixels = 64ll * 1024 * 1024;

// A DIB section with its memory DC. Pixels are 0x00RRGGBB, rows top-down.
class GdiImage {
 public:
  GdiImage() = default;
  // Throws std::runtime_error when GDI cannot make an image of that size.
  GdiImage(int width, int height);
  GdiImage(GdiImage&& other) noexcept;
  GdiImage& operator=(GdiImage&& other) noexcept;
  ~GdiImage();

  HDC Dc() const { return m_dc.Get(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Empty() const { return m_width == 0; }
  // The pixel at (x, y) as a ColorValue (0x00BBGGRR); GdiFlush first if GDI drew last.
  std::uint32_t Pixel(int x, int y) const;

 private:
  void Free();

  platform::UniqueMemoryDc m_dc;
  platform::UniqueBitmap m_bitmap;
  HGDIOBJ m_oldBitmap = nullptr;
  std::uint32_t* m_bits = nullptr;
  int m_width = 0;
  int m_height = 0;
};

struct GdiRenderResult : RenderMetrics {
  // At least 1 x 1 (filled with the back colour) when the text has no size.
  GdiImage image;
};

// The GDI font for `font` at `dpi`: character height round(size * dpi / 72) pixels (at
// least 1), style bits applied; without antialiasing when `noAntialias` (transparency on:
// in-between colours at glyph edges would show as a fringe around the key colour).
platform::UniqueFont MakeGdiFont(const FontSpec& font, int dpi, bool noAntialias);

// Renders `lines` (bytes as stored; shown through WideFromBytes) in `font` on `backColor`
// (ColorValue; the low 24 bits are painted). One-line layout when the direction is below 2,
// taking line `lineIndex` (an empty list or an index outside it renders one empty line).
// Each line is measured as stored, line end included, and drawn trimmed.
GdiRenderResult RenderTextGdi(const FontSpec& font, std::uint32_t backColor,
                              const std::vector<std::string>& lines, std::int32_t lineIndex,
                              std::int32_t scrollDir, int dpi, bool noAntialias);

}  // namespace zentaline
