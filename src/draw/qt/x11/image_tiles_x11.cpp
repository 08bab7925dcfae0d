#include "image_tiles_x11.h"

#include <algorithm>
#include <cstring>

namespace zentaline::platform {
namespace {

bool HostIsLittleEndian() {
  const std::uint16_t probe = 1;
  std::uint8_t first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

// The part of a tile that lies on the window.
struct Part {
  int srcX, srcY, dstX, dstY, width, height;
};

// The part of `part` (image coordinates) of the image at (x, y) that lies inside `area` of
// the window; false when none does.
bool ClipPart(int x, int y, const QRect& part, const QRect& area, QSize window, Part& copy) {
  const long long partX = static_cast<long long>(x) + part.x();
  const long long partY = static_cast<long long>(y) + part.y();
  const long long left = std::max<long long>({0, area.x(), partX});
  const long long top = std::max<long long>({0, area.y(), partY});
  const long long right = std::min<long long>(
      {window.width(), static_cast<long long>(area.x()) + area.width(), partX + part.width()});
  const long long bottom = std::min<long long>(
      {window.height(), static_cast<long long>(area.y()) + area.height(), partY + part.height()});
  if (right <= left || bottom <= top) return false;
  copy.srcX = static_cast<int>(left - partX);
  copy.srcY = static_cast<int>(top - partY);
  copy.dstX = static_cast<int>(left);
  copy.dstY = static_cast<int>(top);
  copy.width = static_cast<int>(right - left);
  copy.height = static_cast<int>(bottom - top);
  return true;
}

}  // namespace

ImageTilesX11::ImageTilesX11(const WindowConnectionX11& x) : m_x(x) {
  if (m_x.connection == nullptr) return;
  m_gc = xcb_generate_id(m_x.connection);
  // No GraphicsExpose/NoExpose events: every tick would otherwise produce one.
  const std::uint32_t noExposures = 0;
  xcb_create_gc(m_x.connection, m_gc, m_x.window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

ImageTilesX11::~ImageTilesX11() {
  if (m_x.connection == nullptr) return;
  Clear();
  xcb_free_gc(m_x.connection, m_gc);
  xcb_flush(m_x.connection);
}

void ImageTilesX11::Clear() {
  for (const Tile& tile : m_tiles) xcb_free_pixmap(m_x.connection, tile.pixmap);
  m_tiles.clear();
}

void ImageTilesX11::Upload(const QImage& pixels, std::optional<std::uint32_t> transparentKey) {
  Clear();
  const int width = pixels.isNull() ? 0 : pixels.width();
  const int height = pixels.isNull() ? 0 : pixels.height();
  if (width <= 0 || height <= 0) return;
  for (int y = 0; y < height; y += kMaxCoordinate) {
    for (int x = 0; x < width; x += kMaxCoordinate) {
      const Tile tile{xcb_generate_id(m_x.connection), x, y, std::min(kMaxCoordinate, width - x),
                      std::min(kMaxCoordinate, height - y)};
      UploadTile(pixels, tile, transparentKey);
      m_tiles.push_back(tile);
    }
  }
}

void ImageTilesX11::UploadTile(const QImage& image, const Tile& tile,
                               std::optional<std::uint32_t> key) {
  xcb_create_pixmap(m_x.connection, m_x.depth, tile.pixmap, m_x.window,
                    static_cast<std::uint16_t>(tile.width), static_cast<std::uint16_t>(tile.height));
  const bool swap =
      (xcb_get_setup(m_x.connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) !=
      HostIsLittleEndian();
  // Converted a few rows at a time, so that no second copy of the whole image is made.
  const int stride = tile.width * 4;
  const int rowsPerChunk = std::max(1, (1 << 20) / stride);
  std::vector<std::uint32_t> chunk(static_cast<std::size_t>(tile.width) *
                                   std::min(rowsPerChunk, tile.height));
  for (int top = 0; top < tile.height; top += rowsPerChunk) {
    const int rows = std::min(rowsPerChunk, tile.height - top);
    for (int y = 0; y < rows; ++y) {
      const auto* in =
          reinterpret_cast<const std::uint32_t*>(image.constScanLine(tile.y + top + y)) + tile.x;
      std::uint32_t* out = chunk.data() + static_cast<std::size_t>(y) * tile.width;
      for (int x = 0; x < tile.width; ++x) {
        const std::uint32_t rgb = in[x] & 0xFFFFFF;
        std::uint32_t pixel = (key && rgb == *key) ? 0 : (0xFF000000u | rgb);
        out[x] = swap ? __builtin_bswap32(pixel) : pixel;
      }
    }
    PutImageRows(tile.pixmap, top, tile.width, rows, stride,
                 reinterpret_cast<const std::uint8_t*>(chunk.data()));
  }
}

void ImageTilesX11::PutImageRows(xcb_drawable_t target, int top, int width, int height,
                                    int stride, const std::uint8_t* data) {
  // Each request stays within the server's maximum request length.
  constexpr std::uint32_t kPutImageHeader = 24;
  const std::uint32_t maxBytes = xcb_get_maximum_request_length(m_x.connection) * 4;
  const int rowsPerRequest = std::max(
      1, static_cast<int>((maxBytes - kPutImageHeader) / static_cast<std::uint32_t>(stride)));
  for (int y = 0; y < height; y += rowsPerRequest) {
    const int rows = std::min(rowsPerRequest, height - y);
    xcb_put_image(m_x.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, target, m_gc,
                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows), 0,
                  static_cast<std::int16_t>(top + y), 0, m_x.depth,
                  static_cast<std::uint32_t>(rows * stride),
                  data + static_cast<std::size_t>(y) * stride);
  }
}

void ImageTilesX11::Copy(xcb_drawable_t target, int x, int y, const QRect& area,
                         QSize windowSize) const {
  for (const Tile& tile : m_tiles) {
    Part copy;
    if (!ClipPart(x, y, QRect(tile.x, tile.y, tile.width, tile.height), area, windowSize, copy))
      continue;
    xcb_copy_area(m_x.connection, tile.pixmap, target, m_gc, static_cast<std::int16_t>(copy.srcX),
                  static_cast<std::int16_t>(copy.srcY), static_cast<std::int16_t>(copy.dstX),
                  static_cast<std::int16_t>(copy.dstY), static_cast<std::uint16_t>(copy.width),
                  static_cast<std::uint16_t>(copy.height));
  }
}

}  // namespace zentaline::platform
