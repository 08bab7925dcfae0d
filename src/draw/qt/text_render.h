#pragma once

#include <QFont>
#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render_metrics.h"

// Renders the caption text into an off-screen image that the scroll engine then moves
// across the window: one line in a row, twice as wide as the text (horizontal
// directions), or all lines in a column, twice as high as the block (vertical ones).
// QtGui only; needs a QGuiApplication.
namespace zentaline {

struct RenderOptions {
  // Draw without antialiasing (transparency on: no fringe in between colours).
  bool noAntialias = false;
  // Give pixels of exactly the back colour alpha 0 (a compositor does the colour key).
  bool backColorTransparent = false;
};

struct RenderResult : RenderMetrics {
  // Format_ARGB32_Premultiplied; alpha 255 everywhere unless backColorTransparent.
  // Never null: at least 1 x 1 (filled with the back colour) when the text has no size.
  QImage image;
};

// The largest font height, and the largest image area rendered (256 MiB of pixels). A line
// or block whose image, twice its length by its width, would be larger is cut at half the
// length that fits; textWidth (one-line layout) or textHeight (column layout) is then the
// length shown, so that the blank half still follows it.
inline constexpr int kMaxImageSide = 32767;
inline constexpr std::int64_t kMaxImagePixels = 64ll * 1024 * 1024;

// The QFont for `font` at `dpi`: pixel size = round(size * dpi / 72) (at least 1), style
// bits applied, substitutions installed.
QFont MakeQFont(const FontSpec& font, double dpi, bool noAntialias = false);

// Renders `lines` (bytes as stored; decoded for measuring and drawing) in `font` on
// `backColor` (ColorValue; the low 24 bits are painted). One-line layout when
// IsHorizontalLayout(scrollDir), taking line `lineIndex` (an empty list or an index
// outside it renders one empty line).
RenderResult RenderText(const FontSpec& font, std::uint32_t backColor,
                        const std::vector<std::string>& lines, std::int32_t lineIndex,
                        std::int32_t scrollDir, double dpi, const RenderOptions& options = {});

}  // namespace zentaline
