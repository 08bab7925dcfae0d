#include "caption_window_x11.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/shape.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace zentaline::platform {
namespace {

constexpr int kCompositorCheckMs = 1000;
// An exposed part of a shaped window is copied again this long after the expose, unless a
// tick has copied the whole image in the meantime.
constexpr int kExposeRepaintMs = 20;
// The shortest time between two frames of a shaped window: one display refresh at 60 Hz.
constexpr qint64 kShapedFrameMs = 16;

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// 0x00BBGGRR (the settings' colour order) to the X server's 0x00RRGGBB.
std::uint32_t ToRgb(std::uint32_t colorValue) {
  return ((colorValue & 0xFF) << 16) | (colorValue & 0xFF00) | ((colorValue >> 16) & 0xFF);
}

bool HostIsLittleEndian() {
  const std::uint16_t probe = 1;
  std::uint8_t first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

// Whether a window manager runs on the screen of `root`: it owns that screen's WM_Sn
// selection.
bool WindowManagerRunning(xcb_connection_t* connection, xcb_window_t root) {
  int screen = 0;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
       xcb_screen_next(&it), ++screen) {
    if (it.data->root == root) break;
  }
  const std::string name = "WM_S" + std::to_string(screen);
  xcb_atom_t selection = XCB_ATOM_NONE;
  if (auto* reply = xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
          nullptr)) {
    selection = reply->atom;
    std::free(reply);
  }
  bool owned = false;
  if (auto* reply = xcb_get_selection_owner_reply(
          connection, xcb_get_selection_owner(connection, selection), nullptr)) {
    owned = reply->owner != XCB_NONE;
    std::free(reply);
  }
  return owned;
}

}  // namespace

CaptionWindowX11::CaptionWindowX11(xcb_window_t window)
    : m_connection(Connection()), m_window(window) {
  if (m_connection == nullptr) return;

  if (auto* geometry = xcb_get_geometry_reply(
          m_connection, xcb_get_geometry(m_connection, m_window), nullptr)) {
    m_depth = geometry->depth;
    m_root = geometry->root;
    std::free(geometry);
  }

  int screenNumber = 0;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem;
       xcb_screen_next(&it), ++screenNumber) {
    if (it.data->root == m_root) break;
  }
  m_compositorSelection = Atom(("_NET_WM_CM_S" + std::to_string(screenNumber)).c_str());

  m_gc = xcb_generate_id(m_connection);
  // No GraphicsExpose/NoExpose events: every tick would otherwise produce one.
  const std::uint32_t noExposures = 0;
  xcb_create_gc(m_connection, m_gc, m_window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);

  m_exposeTimer.setSingleShot(true);
  m_exposeTimer.setInterval(kExposeRepaintMs);
  QObject::connect(&m_exposeTimer, &QTimer::timeout, [this] {
    if (m_mode != Mode::Shaped || !m_framed) return;
    CopyImage(m_window, m_framePosition.x(), m_framePosition.y(),
              QRect(0, 0, m_windowWidth, m_windowHeight));
    xcb_flush(m_connection);
  });
  m_frameTimer.setSingleShot(true);
  m_frameTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_frameTimer, &QTimer::timeout, [this] {
    if (m_mode == Mode::Shaped && !m_tiles.empty()) ShapedFrame();
  });
  m_compositorTimer.setInterval(kCompositorCheckMs);
  QObject::connect(&m_compositorTimer, &QTimer::timeout, [this] { CheckCompositor(); });

  QCoreApplication::instance()->installNativeEventFilter(this);
}

CaptionWindowX11::~CaptionWindowX11() {
  if (m_connection == nullptr) return;
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeNativeEventFilter(this);
  FreeTiles();
  if (m_shapeHolder != 0) xcb_destroy_window(m_connection, m_shapeHolder);
  xcb_free_gc(m_connection, m_gc);
  xcb_flush(m_connection);
}

xcb_atom_t CaptionWindowX11::Atom(const char* name) const {
  xcb_atom_t atom = XCB_ATOM_NONE;
  if (auto* reply = xcb_intern_atom_reply(
          m_connection,
          xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
          nullptr)) {
    atom = reply->atom;
    std::free(reply);
  }
  return atom;
}

void CaptionWindowX11::SetSkipTaskbar() {
  if (m_connection == nullptr) return;
  const xcb_atom_t state = Atom("_NET_WM_STATE");
  const xcb_atom_t skip = Atom("_NET_WM_STATE_SKIP_TASKBAR");
  xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, state, XCB_ATOM_ATOM, 32,
                      1, &skip);
  xcb_flush(m_connection);
}

void CaptionWindowX11::SetStayOnTop(bool on, bool shown) {
  if (m_connection == nullptr) return;
  const xcb_atom_t state = Atom("_NET_WM_STATE");
  const xcb_atom_t above = Atom("_NET_WM_STATE_ABOVE");

  const bool mapped = Mapped();
  // A withdrawn window owns its _NET_WM_STATE; the window manager reads it on mapping.
  // So does a window while no window manager runs: one that starts later reads it when
  // it takes the window over.
  if (!mapped || !WindowManagerRunning(m_connection, m_root)) {
    std::vector<xcb_atom_t> atoms;
    if (auto* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, m_window, state, XCB_ATOM_ATOM, 0, 1024),
            nullptr)) {
      if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
      }
      std::free(reply);
    }
    std::erase(atoms, above);
    if (on) atoms.push_back(above);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
  }
  if (mapped || shown) {
    // A managed window asks the window manager (EWMH _NET_WM_STATE client message). When
    // show() has been called but the manager has not mapped the window yet, both are sent,
    // so that whichever the manager sees first is right.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = m_window;
    event.type = state;
    event.data.data32[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD / _NET_WM_STATE_REMOVE
    event.data.data32[1] = above;
    event.data.data32[2] = 0;
    event.data.data32[3] = 1;  // source: an application
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  }
  xcb_flush(m_connection);
}

void CaptionWindowX11::SetWindowColor(std::uint32_t colorValue) {
  const std::uint32_t rgb = ToRgb(colorValue);
  if (rgb == m_keyRgb) return;
  m_keyRgb = rgb;
  ApplyBackground();
  if (m_connection != nullptr) xcb_flush(m_connection);
}

void CaptionWindowX11::SetTransparent(bool on) {
  m_transparent = on;
  CheckCompositor();
  UpdateMode();
}

bool CaptionWindowX11::CompositorRunning() const {
  if (m_connection == nullptr || m_compositorSelection == XCB_ATOM_NONE) return false;
  bool owned = false;
  if (auto* reply = xcb_get_selection_owner_reply(
          m_connection, xcb_get_selection_owner(m_connection, m_compositorSelection), nullptr)) {
    owned = reply->owner != XCB_NONE;
    std::free(reply);
  }
  return owned;
}

void CaptionWindowX11::CheckCompositor() {
  const bool running = CompositorRunning();
  if (running == m_compositor) return;
  m_compositor = running;
  UpdateMode();
}

void CaptionWindowX11::UpdateMode() {
  if (m_connection == nullptr) return;
  if (m_transparent)
    m_compositorTimer.start();
  else
    m_compositorTimer.stop();

  const Mode next = !m_transparent                     ? Mode::Opaque
                    : (m_compositor && m_depth == 32) ? Mode::Alpha
                                                       : Mode::Shaped;
  if (next == m_mode) return;
  const Mode previous = m_mode;
  m_mode = next;

  // The tiles already hold key pixels with alpha 0 when transparency is on, so that a
  // compositor starting or ending needs no new upload, only the shape set or removed.
  if (previous == Mode::Shaped) {
    xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, m_window, 0, 0,
                   XCB_NONE);
    if (m_frame != 0)
      xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, m_frame, 0, 0,
                     XCB_NONE);
  }
  m_shapeValid = false;
  ApplyBackground();
  if (m_mode == Mode::Shaped) {
    // Nothing shows until the next copy brings the shape with it.
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                         XCB_CLIP_ORDERING_YX_BANDED, m_window, 0, 0, 0, nullptr);
  } else {
    // The whole window shows the window colour until the next tick copies the image.
    xcb_clear_area(m_connection, 0, m_window, 0, 0, 0, 0);
  }
  if (m_framed) {
    m_sinceFrame.invalidate();
    Present(m_framePosition.x(), m_framePosition.y());
  }
  xcb_flush(m_connection);
}

void CaptionWindowX11::ApplyBackground() {
  if (m_connection == nullptr) return;
  if (m_mode == Mode::Shaped) {
    // Exposed pixels keep what is there until the copy that follows.
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(m_connection, m_window, XCB_CW_BACK_PIXMAP, &none);
    return;
  }
  std::uint32_t pixel = m_keyRgb;
  if (m_depth == 32) pixel = m_mode == Mode::Alpha ? 0 : (0xFF000000u | m_keyRgb);
  xcb_change_window_attributes(m_connection, m_window, XCB_CW_BACK_PIXEL, &pixel);
}

void CaptionWindowX11::FreeTiles() {
  for (const Tile& tile : m_tiles) xcb_free_pixmap(m_connection, tile.pixmap);
  m_tiles.clear();
}

void CaptionWindowX11::SetImage(const QImage& image) {
  if (m_connection == nullptr) return;
  FreeTiles();
  m_mask = ShapeMask();
  m_shapeValid = false;
  m_frameTimer.stop();
  m_imageWidth = image.isNull() ? 0 : image.width();
  m_imageHeight = image.isNull() ? 0 : image.height();
  if (m_imageWidth > 0 && m_imageHeight > 0) {
    QImage pixels = image;
    if (pixels.format() != QImage::Format_RGB32 && pixels.format() != QImage::Format_ARGB32 &&
        pixels.format() != QImage::Format_ARGB32_Premultiplied)
      pixels = pixels.convertToFormat(QImage::Format_RGB32);
    if (m_transparent) m_mask = ShapeMask(pixels, m_keyRgb);
    for (int y = 0; y < m_imageHeight; y += kMaxCoordinate) {
      for (int x = 0; x < m_imageWidth; x += kMaxCoordinate) {
        Tile tile{xcb_generate_id(m_connection), x, y, std::min(kMaxCoordinate, m_imageWidth - x),
                  std::min(kMaxCoordinate, m_imageHeight - y)};
        UploadTile(pixels, tile);
        m_tiles.push_back(tile);
      }
    }
  }
  xcb_flush(m_connection);
}

void CaptionWindowX11::UploadTile(const QImage& image, Tile& tile) {
  xcb_create_pixmap(m_connection, m_depth, tile.pixmap, m_window,
                    static_cast<std::uint16_t>(tile.width), static_cast<std::uint16_t>(tile.height));
  const bool swap = (xcb_get_setup(m_connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) !=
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
        std::uint32_t pixel = (m_transparent && rgb == m_keyRgb) ? 0 : (0xFF000000u | rgb);
        out[x] = swap ? __builtin_bswap32(pixel) : pixel;
      }
    }
    PutImageRows(tile.pixmap, top, tile.width, rows, stride,
                 reinterpret_cast<const std::uint8_t*>(chunk.data()));
  }
}

void CaptionWindowX11::PutImageRows(xcb_drawable_t target, int top, int width, int height,
                                    int stride, const std::uint8_t* data) {
  // Each request stays within the server's maximum request length.
  constexpr std::uint32_t kPutImageHeader = 24;
  const std::uint32_t maxBytes = xcb_get_maximum_request_length(m_connection) * 4;
  const int rowsPerRequest = std::max(
      1, static_cast<int>((maxBytes - kPutImageHeader) / static_cast<std::uint32_t>(stride)));
  for (int y = 0; y < height; y += rowsPerRequest) {
    const int rows = std::min(rowsPerRequest, height - y);
    xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, target, m_gc,
                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows), 0,
                  static_cast<std::int16_t>(top + y), 0, m_depth,
                  static_cast<std::uint32_t>(rows * stride),
                  data + static_cast<std::size_t>(y) * stride);
  }
}

void CaptionWindowX11::SetWindowSize(int width, int height) {
  m_windowWidth = std::max(0, width);
  m_windowHeight = std::max(0, height);
  // The region the server holds was cut around the old size.
  m_shapeValid = false;
}

bool CaptionWindowX11::ClipPart(int x, int y, const QRect& part, const QRect& area,
                                Copy& copy) const {
  // Clipped here rather than by the server: positions may lie outside 16-bit coordinates.
  const long long partX = static_cast<long long>(x) + part.x();
  const long long partY = static_cast<long long>(y) + part.y();
  const long long left = std::max<long long>({0, area.x(), partX});
  const long long top = std::max<long long>({0, area.y(), partY});
  const long long right = std::min<long long>(
      {m_windowWidth, static_cast<long long>(area.x()) + area.width(), partX + part.width()});
  const long long bottom = std::min<long long>(
      {m_windowHeight, static_cast<long long>(area.y()) + area.height(), partY + part.height()});
  if (right <= left || bottom <= top) return false;
  copy.srcX = static_cast<int>(left - partX);
  copy.srcY = static_cast<int>(top - partY);
  copy.dstX = static_cast<int>(left);
  copy.dstY = static_cast<int>(top);
  copy.width = static_cast<int>(right - left);
  copy.height = static_cast<int>(bottom - top);
  return true;
}

void CaptionWindowX11::CopyImage(xcb_drawable_t target, int x, int y, const QRect& area) {
  for (const Tile& tile : m_tiles) {
    Copy copy;
    if (!ClipPart(x, y, QRect(tile.x, tile.y, tile.width, tile.height), area, copy)) continue;
    xcb_copy_area(m_connection, tile.pixmap, target, m_gc, static_cast<std::int16_t>(copy.srcX),
                  static_cast<std::int16_t>(copy.srcY), static_cast<std::int16_t>(copy.dstX),
                  static_cast<std::int16_t>(copy.dstY), static_cast<std::uint16_t>(copy.width),
                  static_cast<std::uint16_t>(copy.height));
  }
}

void CaptionWindowX11::Present(int x, int y, std::span<const QRect> uncovered) {
  if (m_connection == nullptr || m_tiles.empty()) return;
  if (m_mode == Mode::Shaped) {
    // Every change of the shape makes the server work out the window's clip again and
    // repaint what it uncovers: at most one frame per display refresh, of the newest
    // position, so that fast ticks do not swamp the server.
    m_pendingPosition = QPoint(x, y);
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : kShapedFrameMs;
    if (since >= kShapedFrameMs) {
      ShapedFrame();
    } else if (!m_frameTimer.isActive()) {
      m_frameTimer.start(static_cast<int>(kShapedFrameMs - since));
    }
    return;
  }
  m_framePosition = QPoint(x, y);
  m_framed = true;
  // The window's background is its colour (alpha 0 when a compositor shows it
  // transparent): clearing paints it, without exposures.
  for (const QRect& strip : uncovered)
    xcb_clear_area(m_connection, 0, m_window, static_cast<std::int16_t>(strip.x()),
                   static_cast<std::int16_t>(strip.y()), static_cast<std::uint16_t>(strip.width()),
                   static_cast<std::uint16_t>(strip.height()));
  CopyImage(m_window, x, y, QRect(0, 0, m_windowWidth, m_windowHeight));
  xcb_flush(m_connection);
}

void CaptionWindowX11::ShapedFrame() {
  m_frameTimer.stop();
  m_exposeTimer.stop();
  m_sinceFrame.start();
  m_framePosition = m_pendingPosition;
  m_framed = true;
  // The shape first, then the copy that fills it: both reach the server in one batch, so
  // the window never shows a pixel of the shape that the image has not painted.
  UpdateShape(m_framePosition.x(), m_framePosition.y());
  CopyImage(m_window, m_framePosition.x(), m_framePosition.y(),
            QRect(0, 0, m_windowWidth, m_windowHeight));
  xcb_flush(m_connection);
}

void CaptionWindowX11::UpdateShape(int x, int y) {
  const QPoint at(x, y);
  bool moveHeld = false;
  if (m_shapeValid) {
    // The span the held region was cut to, moved along with the image since.
    const QPoint moved = at - m_shapeSetAt;
    const long long left = static_cast<long long>(m_shapeSpan.x()) + moved.x();
    const long long top = static_cast<long long>(m_shapeSpan.y()) + moved.y();
    moveHeld = left <= 0 && top <= 0 && left + m_shapeSpan.width() >= m_windowWidth &&
               top + m_shapeSpan.height() >= m_windowHeight;
  }
  if (moveHeld && at == m_shapeAt) return;
  if (!moveHeld) {
    FindFrame();
    ReadEventMask();
  }
  // The shape requests below expose the whole outline each time; no tick needs those
  // exposes, as the copy follows in the same batch. Other exposes still come.
  const bool quiet = (m_eventMask & XCB_EVENT_MASK_EXPOSURE) != 0;
  if (quiet) SetEventMask(m_eventMask & ~std::uint32_t{XCB_EVENT_MASK_EXPOSURE});
  // The outermost window gives back all it covered before it takes its new shape. While it
  // is empty the clip of what lies beneath is one rectangle, and the server repaints what
  // was uncovered rectangle by rectangle of that clip; uncovered under the new shape, every
  // one of them would be tried against every rectangle of the text's outline.
  xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                       XCB_CLIP_ORDERING_YX_BANDED, m_frame != 0 ? m_frame : m_window, 0, 0, 0,
                       nullptr);
  if (!moveHeld) {
    SetShape(x, y);
  } else if (at != m_shapeAt) {
    xcb_shape_offset(m_connection, XCB_SHAPE_SK_BOUNDING, m_shapeHolder,
                     static_cast<std::int16_t>(x - m_shapeAt.x()),
                     static_cast<std::int16_t>(y - m_shapeAt.y()));
    m_shapeAt = at;
  }
  // The window first, inside its still empty frame, then the frame, so that no pixel of
  // the frame's own shows.
  xcb_shape_combine(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_BOUNDING,
                    m_window, 0, 0, m_shapeHolder);
  if (m_frame != 0)
    xcb_shape_combine(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                      XCB_SHAPE_SK_BOUNDING, m_frame, static_cast<std::int16_t>(m_frameOffset.x()),
                      static_cast<std::int16_t>(m_frameOffset.y()), m_shapeHolder);
  if (quiet) SetEventMask(m_eventMask);
}

void CaptionWindowX11::ReadEventMask() {
  if (auto* attributes = xcb_get_window_attributes_reply(
          m_connection, xcb_get_window_attributes(m_connection, m_window), nullptr)) {
    m_eventMask = attributes->your_event_mask;
    std::free(attributes);
  }
}

void CaptionWindowX11::SetEventMask(std::uint32_t mask) {
  xcb_change_window_attributes(m_connection, m_window, XCB_CW_EVENT_MASK, &mask);
}

void CaptionWindowX11::FindFrame() {
  m_frame = 0;
  const auto treeCookie = xcb_query_tree(m_connection, m_window);
  xcb_window_t parent = 0;
  if (auto* tree = xcb_query_tree_reply(m_connection, treeCookie, nullptr)) {
    parent = tree->parent;
    std::free(tree);
  }
  if (parent == 0 || parent == m_root) return;
  if (auto* offset = xcb_translate_coordinates_reply(
          m_connection, xcb_translate_coordinates(m_connection, m_window, parent, 0, 0), nullptr)) {
    m_frame = parent;
    m_frameOffset = QPoint(offset->dst_x, offset->dst_y);
    std::free(offset);
  }
}

void CaptionWindowX11::SendShape(xcb_window_t target) {
  // In pieces that fit a request: the first sets, the others add.
  constexpr std::size_t kHeader = 16;
  const std::size_t perRequest =
      (static_cast<std::size_t>(xcb_get_maximum_request_length(m_connection)) * 4 - kHeader) /
      sizeof(xcb_rectangle_t);
  std::size_t sent = 0;
  do {
    const std::size_t count = std::min(perRequest, m_rects.size() - sent);
    xcb_shape_rectangles(m_connection, sent == 0 ? XCB_SHAPE_SO_SET : XCB_SHAPE_SO_UNION,
                         XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, target, 0, 0,
                         static_cast<std::uint32_t>(count), m_rects.data() + sent);
    sent += count;
  } while (sent < m_rects.size());
}

void CaptionWindowX11::SetShape(int x, int y) {
  // The window and a margin of its own size on each side (less when that would leave
  // 16-bit coordinates once moved by up to a margin): the next set comes after the image
  // has moved by a margin.
  auto margin = [](int size) { return std::clamp(std::min(size, (kMaxCoordinate - size) / 2), 0, kMaxCoordinate); };
  const int marginX = margin(m_windowWidth);
  const int marginY = margin(m_windowHeight);
  const QRect span(-marginX, -marginY, m_windowWidth + 2 * marginX, m_windowHeight + 2 * marginY);

  // First a rectangle far outside the window, where no move by up to a margin brings it in.
  // Working out whether a shaped window can be seen, the server tries its rectangles one by
  // one against its parent's clip until the answer is mixed; one outside makes it mixed at
  // once. Then the mask in image coordinates, the span moved into them.
  m_rects.assign(1, {kMinCoordinate / 2, kMinCoordinate / 2, 1, 1});
  for (const ShapeMask::Rect& r : m_mask.Cut(span.translated(-x, -y))) {
    m_rects.push_back({static_cast<std::int16_t>(r.x + x), static_cast<std::int16_t>(r.y + y),
                       static_cast<std::uint16_t>(r.width), static_cast<std::uint16_t>(r.height)});
  }
  if (m_shapeHolder == 0) {
    // Never mapped: moving its region costs the server no clip work.
    m_shapeHolder = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_shapeHolder, m_window, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  }
  SendShape(m_shapeHolder);
  m_shapeValid = true;
  m_shapeSetAt = m_shapeAt = QPoint(x, y);
  m_shapeSpan = span;
}

bool CaptionWindowX11::Supported(xcb_atom_t atom) const {
  bool supported = false;
  if (auto* reply = xcb_get_property_reply(
          m_connection,
          xcb_get_property(m_connection, 0, m_root, Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0,
                           4096),
          nullptr)) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    supported = std::find(atoms, atoms + count, atom) != atoms + count;
    std::free(reply);
  }
  return supported;
}

void CaptionWindowX11::SendMoveResize(std::uint32_t direction, QPoint rootPointer) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = m_window;
  event.type = Atom("_NET_WM_MOVERESIZE");
  event.data.data32[0] = static_cast<std::uint32_t>(rootPointer.x());
  event.data.data32[1] = static_cast<std::uint32_t>(rootPointer.y());
  event.data.data32[2] = direction;
  event.data.data32[3] = 1;  // the left button
  event.data.data32[4] = 1;  // source: an application
  xcb_send_event(m_connection, 0, m_root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(m_connection);
}

bool CaptionWindowX11::StartSystemMoveResize(QPoint rootPointer, int edge) {
  if (m_connection == nullptr || !Supported(Atom("_NET_WM_MOVERESIZE"))) return false;

  // _NET_WM_MOVERESIZE directions.
  std::uint32_t direction = 8;  // move
  if (edge == Qt::LeftEdge) direction = 7;
  if (edge == Qt::RightEdge) direction = 3;
  if (edge == Qt::TopEdge) direction = 1;
  if (edge == Qt::BottomEdge) direction = 5;

  // The pointer comes from the press event itself: Qt's cached window position may be
  // stale right after the window manager placed the window.
  xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
  SendMoveResize(direction, rootPointer);
  return true;
}

void CaptionWindowX11::CancelSystemMoveResize() {
  if (m_connection == nullptr) return;
  constexpr std::uint32_t kCancel = 11;  // _NET_WM_MOVERESIZE_CANCEL
  SendMoveResize(kCancel, QPoint());
}

bool CaptionWindowX11::LeftButtonDown() const {
  if (m_connection == nullptr) return false;
  bool down = false;
  if (auto* reply = xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_window),
                                            nullptr)) {
    down = (reply->mask & XCB_BUTTON_MASK_1) != 0;
    std::free(reply);
  }
  return down;
}

QRect CaptionWindowX11::ServerGeometry() const {
  QRect rect;
  if (m_connection == nullptr) return rect;
  auto geometryCookie = xcb_get_geometry(m_connection, m_window);
  auto translateCookie = xcb_translate_coordinates(m_connection, m_window, m_root, 0, 0);
  if (auto* geometry = xcb_get_geometry_reply(m_connection, geometryCookie, nullptr)) {
    rect.setSize(QSize(geometry->width, geometry->height));
    std::free(geometry);
  }
  if (auto* translated = xcb_translate_coordinates_reply(m_connection, translateCookie, nullptr)) {
    rect.moveTopLeft(QPoint(translated->dst_x, translated->dst_y));
    std::free(translated);
  }
  return rect;
}

bool CaptionWindowX11::Mapped() const {
  bool mapped = false;
  if (m_connection == nullptr) return mapped;
  if (auto* attributes = xcb_get_window_attributes_reply(
          m_connection, xcb_get_window_attributes(m_connection, m_window), nullptr)) {
    mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
  }
  return mapped;
}

void CaptionWindowX11::Configure(const QRect& target, bool withSize) {
  // Coordinates go as 32-bit two's complement; the server reads them as 16-bit signed.
  std::uint32_t values[] = {static_cast<std::uint32_t>(target.x()),
                            static_cast<std::uint32_t>(target.y()),
                            static_cast<std::uint32_t>(target.width()),
                            static_cast<std::uint32_t>(target.height())};
  std::uint16_t mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
  if (withSize) mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
  xcb_configure_window(m_connection, m_window, mask, values);
  xcb_flush(m_connection);
}

QRect CaptionWindowX11::AwaitGeometry(const QRect& target, const QRect& before) const {
  // A window manager answers a request in one or more steps, or not at all: the outcome is
  // the target, or a changed geometry that has held for a while, or whatever stands when
  // the wait ends.
  using Clock = std::chrono::steady_clock;
  constexpr auto kPoll = std::chrono::milliseconds(2);
  constexpr auto kSettled = std::chrono::milliseconds(60);
  constexpr auto kLimit = std::chrono::milliseconds(1000);
  const auto start = Clock::now();
  QRect last = before;
  auto lastChange = start;
  for (;;) {
    const QRect now = ServerGeometry();
    const auto at = Clock::now();
    if (now == target) return now;
    if (now != last) {
      last = now;
      lastChange = at;
    } else if (now != before && at - lastChange >= kSettled) {
      return now;
    }
    if (at - start >= kLimit) return now;
    std::this_thread::sleep_for(kPoll);
  }
}

QRect CaptionWindowX11::RequestGeometry(const QRect& target) {
  if (m_connection == nullptr) return target;
  const QRect before = ServerGeometry();
  if (before == target) return before;
  Configure(target, true);
  QRect outcome = AwaitGeometry(target, before);
  // A window manager may push a window that grows past a screen edge back inside; a move
  // alone is taken as asked, as a pager's move is, and puts it back where it belongs.
  if (outcome.size() == target.size() && outcome.topLeft() != target.topLeft()) {
    Configure(target, false);
    outcome = AwaitGeometry(target, outcome);
  }
  return outcome;
}

bool CaptionWindowX11::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
    if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == m_window && m_mapped)
      m_mapped();
    return false;
  }
  if (m_mode != Mode::Shaped || !m_framed || m_tiles.empty()) return false;
  if ((event->response_type & 0x7F) != XCB_EXPOSE) return false;
  const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
  if (expose->window != m_window) return false;
  // The background is none, so nothing paints what an expose uncovers. Every tick moves the
  // shape and so exposes what it takes in, and then copies the whole image anyway: one copy
  // a little later covers exposes that no tick follows (slow ticks, a window moved away).
  if (!m_exposeTimer.isActive()) m_exposeTimer.start();
  return false;
}

}  // namespace zentaline::platform
