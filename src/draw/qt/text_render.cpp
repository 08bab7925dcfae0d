#include "text_render.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <cstdlib>

#include "text.h"
#include "font_substitution.h"
#include "text_decode.h"

namespace zentaline {

namespace {

QColor ToQColor(std::uint32_t color) {
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

bool IsControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

// The width of a line as stored, line end included. Qt gives a control character such as
// LF no advance, while the Windows text extent counts the glyph the font shows for it;
// so each control character counts as the font's missing-glyph box (.notdef), whose
// advance is what such a character occupies where a font has no glyph for it.
int MeasureStored(const QFont& font, const QFontMetrics& metrics, const QString& text) {
  QString printable;
  printable.reserve(text.size());
  int controls = 0;
  for (const QChar c : text) {
    if (IsControl(c)) {
      ++controls;
    } else {
      printable += c;
    }
  }
  int width = metrics.horizontalAdvance(printable);
  if (controls > 0) {
    const QRawFont raw = QRawFont::fromFont(font);
    int box = 0;
    if (raw.isValid()) {
      const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32>{0});
      if (!advances.isEmpty()) box = qRound(advances.first().x());
    }
    // A font whose .notdef has no advance: count the width of a blank instead.
    if (box <= 0) box = metrics.horizontalAdvance(QLatin1Char(' '));
    width += controls * box;
  }
  return width;
}

// Opaque text of one row: the background of its full cell height, then the glyphs.
void DrawRow(QPainter& painter, const QFontMetrics& metrics, const QString& text, int y,
             const QColor& back, const QColor& fore) {
  if (text.isEmpty()) return;
  painter.fillRect(0, y, metrics.horizontalAdvance(text), metrics.height(), back);
  painter.setPen(fore);
  painter.drawText(0, y + metrics.ascent(), text);
}

QImage MakeImage(std::int64_t width, std::int64_t height, const QColor& back) {
  QImage image(int(std::max<std::int64_t>(1, width)), int(std::max<std::int64_t>(1, height)),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(back);
  return image;
}

// How much of `length` (along the scroll axis) is shown when the image is twice that long
// and `across` wide: all of it unless the image would exceed kMaxImagePixels.
std::int64_t ShownLength(std::int64_t length, std::int64_t across) {
  return std::min(length, kMaxImagePixels / std::max<std::int64_t>(1, across) / 2);
}

// Pixels of exactly the back colour become fully transparent.
void ClearBackColor(QImage& image, const QColor& back) {
  const QRgb key = back.rgb();
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (row[x] == key) row[x] = 0;
    }
  }
}

QString TrimmedText(const std::string& line) { return platform::DecodeText(Trim(line)); }

}  // namespace

QFont MakeQFont(const FontSpec& font, double dpi, bool noAntialias) {
  platform::InstallFontSubstitutions();
  QFont qfont;
  if (!font.name.empty()) qfont.setFamily(platform::DecodeText(font.name));
  // A negative size stands for the same height (as a character height does on Windows);
  // pixel sizes are set directly so that Qt's own logical DPI plays no part.
  const std::int64_t pixels = std::llabs(std::int64_t{FontPixelHeight(font.size, dpi)});
  qfont.setPixelSize(int(std::clamp<std::int64_t>(pixels, 1, kMaxImageSide)));
  qfont.setBold((font.style & kFontBold) != 0);
  qfont.setItalic((font.style & kFontItalic) != 0);
  qfont.setUnderline((font.style & kFontUnderline) != 0);
  qfont.setStrikeOut((font.style & kFontStrikeout) != 0);
  if (noAntialias) qfont.setStyleStrategy(QFont::NoAntialias);
  return qfont;
}

RenderResult RenderText(const FontSpec& font, std::uint32_t backColor,
                        const std::vector<std::string>& lines, std::int32_t lineIndex,
                        std::int32_t scrollDir, double dpi, const RenderOptions& options) {
  const QFont qfont = MakeQFont(font, dpi, options.noAntialias);
  const QFontMetrics metrics(qfont);
  const QColor back = ToQColor(backColor);
  const QColor fore = ToQColor(font.color);

  RenderResult result;
  result.fontSize = font.size;
  if (IsHorizontalLayout(scrollDir)) {
    static const std::string kEmptyLine;
    const bool valid = lineIndex >= 0 && static_cast<std::size_t>(lineIndex) < lines.size();
    const std::string& line = valid ? lines[static_cast<std::size_t>(lineIndex)] : kEmptyLine;
    const std::int64_t measured = MeasureStored(qfont, metrics, platform::DecodeText(line));
    result.textHeight = std::min(metrics.height(), kMaxImageSide);
    result.textWidth = int(ShownLength(measured, result.textHeight));
    result.image = MakeImage(2 * std::int64_t{result.textWidth}, result.textHeight, back);
    QPainter painter(&result.image);
    painter.setClipRect(0, 0, result.textWidth, result.textHeight);
    painter.setFont(qfont);
    DrawRow(painter, metrics, TrimmedText(line), 0, back, fore);
    result.outerHeight = result.textHeight;
  } else {
    std::int64_t width = 0;
    std::int64_t height = 0;
    for (const std::string& line : lines) {
      width = std::max<std::int64_t>(width, MeasureStored(qfont, metrics, platform::DecodeText(line)));
      height += metrics.height();
    }
    result.textWidth = int(std::min<std::int64_t>(width, INT32_MAX));
    const std::int64_t imageWidth = std::clamp<std::int64_t>(width, 1, kMaxImagePixels / 2);
    const std::int64_t shown = ShownLength(height, imageWidth);
    result.textHeight = int(shown);
    result.image = MakeImage(imageWidth, 2 * shown, back);
    // Rows follow each other at the font's pixel height, which may be less than the cell
    // height: a later row's background then covers the bottom of the row above.
    const std::int64_t rowStep = qfont.pixelSize();
    QPainter painter(&result.image);
    painter.setClipRect(0, 0, int(imageWidth), int(std::max<std::int64_t>(1, shown)));
    painter.setFont(qfont);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::int64_t y = std::int64_t(i) * rowStep;
      if (y >= shown) break;
      DrawRow(painter, metrics, TrimmedText(lines[i]), int(y), back, fore);
    }
    result.minOuterWidth = result.textWidth;
  }
  if (options.backColorTransparent) ClearBackColor(result.image, back);
  return result;
}

}  // namespace zentaline
