#include "text_render_gdi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "text.h"
#include "wide_text_win32.h"

namespace zentaline {
namespace {

using platform::SelectedObject;
using platform::UniqueBrush;
using platform::UniqueFont;

COLORREF Paint(std::uint32_t color) { return static_cast<COLORREF>(color & 0x00FFFFFF); }

SIZE Extent(HDC dc, const std::wstring& text) {
  SIZE size{0, 0};
  if (!text.empty()) {
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX)),
                          &size);
  } else {
    // An empty line still has the font's cell height.
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) size.cy = metrics.tmHeight;
  }
  return size;
}

// Opaque text of one row: the background of its full cell height, then the glyphs.
void DrawRow(HDC dc, int y, std::string_view stored) {
  const std::wstring text = platform::WideFromBytes(Trim(stored));
  if (text.empty()) return;
  ExtTextOutW(dc, 0, y, 0, nullptr, text.c_str(),
              static_cast<UINT>(std::min<std::size_t>(text.size(), INT_MAX)), nullptr);
}

GdiImage MakeImage(std::int64_t width, std::int64_t height, std::uint32_t back) {
  width = std::clamp<std::int64_t>(width, 1, kMaxGdiImageSide);
  height = std::clamp<std::int64_t>(height, 1, kMaxGdiImageSide);
  if (width * height > kMaxGdiImagePixels) height = std::max<std::int64_t>(1, kMaxGdiImagePixels / width);
  GdiImage image(static_cast<int>(width), static_cast<int>(height));
  const UniqueBrush brush(CreateSolidBrush(Paint(back)));
  const RECT all{0, 0, image.Width(), image.Height()};
  FillRect(image.Dc(), &all, brush.Get());
  return image;
}

}  // namespace

GdiImage::GdiImage(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  m_dc.Reset(CreateCompatibleDC(nullptr));
  m_bitmap.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!m_dc || !m_bitmap || bits == nullptr)
    throw std::runtime_error("the text image of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels could not be made");
  m_oldBitmap = SelectObject(m_dc.Get(), m_bitmap.Get());
  m_bits = static_cast<std::uint32_t*>(bits);
  m_width = width;
  m_height = height;
}

GdiImage::GdiImage(GdiImage&& other) noexcept { *this = std::move(other); }

GdiImage& GdiImage::operator=(GdiImage&& other) noexcept {
  if (this != &other) {
    Free();
    m_dc = std::move(other.m_dc);
    m_bitmap = std::move(other.m_bitmap);
    m_oldBitmap = std::exchange(other.m_oldBitmap, nullptr);
    m_bits = std::exchange(other.m_bits, nullptr);
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
  }
  return *this;
}

GdiImage::~GdiImage() { Free(); }

void GdiImage::Free() {
  // The bitmap leaves its DC before either is deleted.
  if (m_dc && m_oldBitmap != nullptr) SelectObject(m_dc.Get(), m_oldBitmap);
  m_oldBitmap = nullptr;
  m_dc.Reset();
  m_bitmap.Reset();
  m_bits = nullptr;
  m_width = m_height = 0;
}

std::uint32_t GdiImage::Pixel(int x, int y) const {
  const std::uint32_t rgb = m_bits[static_cast<std::size_t>(y) * m_width + x] & 0x00FFFFFF;
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
}

UniqueFont MakeGdiFont(const FontSpec& font, int dpi, bool noAntialias) {
  const double pixels = std::round(static_cast<double>(font.size) * dpi / 72.0);
  const int height = static_cast<int>(std::clamp(pixels, 1.0, 32767.0));
  const std::wstring face = platform::WideFromBytes(font.name);
  // LOGFONTW holds 31 characters of face name and its terminator.
  const std::wstring faceName = face.substr(0, LF_FACESIZE - 1);
  // A negative height asks for the character (em) height, as a point size means.
  return UniqueFont(CreateFontW(-height, 0, 0, 0, (font.style & kFontBold) ? FW_BOLD : FW_NORMAL,
                                (font.style & kFontItalic) != 0, (font.style & kFontUnderline) != 0,
                                (font.style & kFontStrikeout) != 0, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                noAntialias ? NONANTIALIASED_QUALITY : DEFAULT_QUALITY,
                                DEFAULT_PITCH | FF_DONTCARE, faceName.c_str()));
}

GdiRenderResult RenderTextGdi(const FontSpec& font, std::uint32_t backColor,
                              const std::vector<std::string>& lines, std::int32_t lineIndex,
                              std::int32_t scrollDir, int dpi, bool noAntialias) {
  const UniqueFont gdiFont = MakeGdiFont(font, dpi, noAntialias);
  if (!gdiFont) throw std::runtime_error("the caption font could not be made");
  // Measuring needs a DC with the font before the image's size is known.
  const platform::UniqueMemoryDc measure(CreateCompatibleDC(nullptr));
  const SelectedObject measureFont(measure.Get(), gdiFont.Get());

  GdiRenderResult result;
  result.fontSize = font.size;
  const int pixelHeight =
      static_cast<int>(std::clamp(std::round(static_cast<double>(font.size) * dpi / 72.0), 1.0, 32767.0));

  if (scrollDir < 2) {
    const bool valid = lineIndex >= 0 && static_cast<std::size_t>(lineIndex) < lines.size();
    const std::string_view line = valid ? std::string_view(lines[static_cast<std::size_t>(lineIndex)])
                                        : std::string_view();
    const SIZE size = Extent(measure.Get(), platform::WideFromBytes(line));
    result.textWidth = size.cx;
    result.textHeight = size.cy;
    result.image = MakeImage(2ll * size.cx, size.cy, backColor);
    const SelectedObject imageFont(result.image.Dc(), gdiFont.Get());
    SetBkMode(result.image.Dc(), OPAQUE);
    SetBkColor(result.image.Dc(), Paint(backColor));
    SetTextColor(result.image.Dc(), Paint(font.color));
    DrawRow(result.image.Dc(), 0, line);
    result.outerHeight = result.textHeight;
  } else {
    std::int64_t width = 0;
    std::int64_t height = 0;
    for (const std::string& line : lines) {
      const SIZE size = Extent(measure.Get(), platform::WideFromBytes(line));
      width = std::max<std::int64_t>(width, size.cx);
      height += size.cy;
    }
    result.textWidth = static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX));
    result.textHeight = static_cast<std::int32_t>(std::min<std::int64_t>(height, INT32_MAX));
    result.image = MakeImage(width, 2 * height, backColor);
    const SelectedObject imageFont(result.image.Dc(), gdiFont.Get());
    SetBkMode(result.image.Dc(), OPAQUE);
    SetBkColor(result.image.Dc(), Paint(backColor));
    SetTextColor(result.image.Dc(), Paint(font.color));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::int64_t y = static_cast<std::int64_t>(i) * pixelHeight;
      if (y >= result.image.Height()) break;
      DrawRow(result.image.Dc(), static_cast<int>(y), lines[i]);
    }
    result.minOuterWidth = result.textWidth;
  }
  GdiFlush();
  return result;
}

}  // namespace zentaline
