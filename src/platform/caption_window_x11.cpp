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

constexpr int kShapeIntervalMs = 16;
constexpr int kCompositorCheckMs = 1000;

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

  m_shapeTimer.setTimerType(Qt::PreciseTimer);
  m_shapeTimer.setInterval(kShapeIntervalMs);
  QObject::connect(&m_shapeTimer, &QTimer::timeout, [this] {
    if (m_shapeDirty || m_queuedCount > 0) ShapedFrame();
  });
  m_compositorTimer.setInterval(kCompositorCheckMs);
  QObject::connect(&m_compositorTimer, &QTimer::timeout, [this] { CheckCompositor(); });

  QCoreApplication::instance()->installNativeEventFilter(this);
}

CaptionWindowX11::~CaptionWindowX11() {
  if (m_connection == nullptr) return;
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeNativeEventFilter(this);
  if (m_pixmap != 0) xcb_free_pixmap(m_connection, m_pixmap);
  if (m_maskPixmap != 0) xcb_free_pixmap(m_connection, m_maskPixmap);
  if (m_maskGc != 0) xcb_free_gc(m_connection, m_maskGc);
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
  // The key decides which pixels of the image are transparent.
  if (m_mode != Mode::Opaque) {
    if (m_mode == Mode::Shaped && m_queuedCount > 0) ShapedFrame();
    UploadImage();
    xcb_flush(m_connection);
  }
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

  if (previous == Mode::Shaped) {
    m_shapeTimer.stop();
    xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, m_window, 0, 0,
                   XCB_NONE);
    m_mirror.clear();
    m_mirror.shrink_to_fit();
    m_queued.clear();
    m_queued.shrink_to_fit();
    m_queuedStart = m_queuedCount = 0;
    m_bitmap.clear();
    m_bitmap.shrink_to_fit();
    m_rects.clear();
    m_rects.shrink_to_fit();
    m_mirrorWidth = m_mirrorHeight = 0;
  }
  UploadImage();
  ApplyBackground();
  // The whole window shows the window colour until the next tick copies the image again.
  xcb_clear_area(m_connection, 0, m_window, 0, 0, 0, 0);
  if (m_mode == Mode::Shaped) {
    m_queued.assign(kMaxQueuedCopies, QPoint());
    m_queuedStart = m_queuedCount = 0;
    ResizeShapeBuffers(m_windowWidth, m_windowHeight);
    RebuildShape();
    m_shapeTimer.start();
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

void CaptionWindowX11::SetImage(const QImage& image) {
  m_image = image.convertToFormat(QImage::Format_RGB32);
  if (m_connection == nullptr) return;
  // Queued copies belong to the old image.
  if (m_mode == Mode::Shaped && m_queuedCount > 0) ShapedFrame();
  UploadImage();
  xcb_flush(m_connection);
}

void CaptionWindowX11::UploadImage() {
  if (m_connection == nullptr) return;
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeNativeEventFilter(this);
  if (m_pixmap != 0) {
    xcb_free_pixmap(m_connection, m_pixmap);
    m_pixmap = 0;
  }
  // A longer image than X allows is cut; what lies beyond it is never shown.
  m_imageWidth = std::min(m_image.width(), kMaxCoordinate);
  m_imageHeight = std::min(m_image.height(), kMaxCoordinate);
  m_imageMask.clear();
  if (m_imageWidth <= 0 || m_imageHeight <= 0) return;

  const std::size_t pixelCount = static_cast<std::size_t>(m_imageWidth) * m_imageHeight;
  std::vector<std::uint32_t> pixels(pixelCount);
  if (m_mode == Mode::Shaped) m_imageMask.resize(pixelCount);
  for (int y = 0; y < m_imageHeight; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(m_image.constScanLine(y));
    std::uint32_t* out = pixels.data() + static_cast<std::size_t>(y) * m_imageWidth;
    for (int x = 0; x < m_imageWidth; ++x) {
      const bool key = (row[x] & 0xFFFFFF) == m_keyRgb;
      out[x] = (m_mode == Mode::Alpha && key) ? 0 : (0xFF000000u | row[x]);
      if (m_mode == Mode::Shaped)
        m_imageMask[static_cast<std::size_t>(y) * m_imageWidth + x] = key ? 0 : 1;
    }
  }
  const bool serverLittleEndian = xcb_get_setup(m_connection)->image_byte_order ==
                                  XCB_IMAGE_ORDER_LSB_FIRST;
  if (serverLittleEndian != HostIsLittleEndian()) {
    for (auto& pixel : pixels) pixel = __builtin_bswap32(pixel);
  }

  m_pixmap = xcb_generate_id(m_connection);
  xcb_create_pixmap(m_connection, m_depth, m_pixmap, m_window,
                    static_cast<std::uint16_t>(m_imageWidth),
                    static_cast<std::uint16_t>(m_imageHeight));
  PutImage(m_pixmap, m_gc, XCB_IMAGE_FORMAT_Z_PIXMAP, m_depth, m_imageWidth, m_imageHeight,
           m_imageWidth * 4, reinterpret_cast<const std::uint8_t*>(pixels.data()));
}

void CaptionWindowX11::PutImage(xcb_drawable_t target, xcb_gcontext_t gc, std::uint8_t format,
                                std::uint8_t depth, int width, int height, int stride,
                                const std::uint8_t* data) {
  // Each request stays within the server's maximum request length.
  constexpr std::uint32_t kPutImageHeader = 24;
  const std::uint32_t maxBytes = xcb_get_maximum_request_length(m_connection) * 4;
  const int rowsPerRequest =
      std::max(1, static_cast<int>((maxBytes - kPutImageHeader) / static_cast<std::uint32_t>(stride)));
  for (int y = 0; y < height; y += rowsPerRequest) {
    const int rows = std::min(rowsPerRequest, height - y);
    xcb_put_image(m_connection, format, target, gc, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0, depth,
                  static_cast<std::uint32_t>(rows * stride),
                  data + static_cast<std::size_t>(y) * stride);
  }
}

void CaptionWindowX11::SetWindowSize(int width, int height) {
  m_windowWidth = std::max(0, width);
  m_windowHeight = std::max(0, height);
  if (m_mode == Mode::Shaped) {
    ResizeShapeBuffers(m_windowWidth, m_windowHeight);
    m_shapeDirty = true;
  }
}

bool CaptionWindowX11::Clip(int x, int y, Copy& copy) const {
  return ClipPart(x, y, QRect(0, 0, m_imageWidth, m_imageHeight), copy);
}

bool CaptionWindowX11::ClipPart(int x, int y, const QRect& part, Copy& copy) const {
  // Clipped here rather than by the server: positions may lie outside 16-bit coordinates.
  const long long partX = static_cast<long long>(x) + part.x();
  const long long partY = static_cast<long long>(y) + part.y();
  const long long left = std::max<long long>(0, partX);
  const long long top = std::max<long long>(0, partY);
  const long long right = std::min<long long>(m_windowWidth, partX + part.width());
  const long long bottom = std::min<long long>(m_windowHeight, partY + part.height());
  if (right <= left || bottom <= top) return false;
  copy.srcX = static_cast<int>(left - x);
  copy.srcY = static_cast<int>(top - y);
  copy.dstX = static_cast<int>(left);
  copy.dstY = static_cast<int>(top);
  copy.width = static_cast<int>(right - left);
  copy.height = static_cast<int>(bottom - top);
  return true;
}

void CaptionWindowX11::CopyToWindow(const Copy& copy) {
  xcb_copy_area(m_connection, m_pixmap, m_window, m_gc, static_cast<std::int16_t>(copy.srcX),
                static_cast<std::int16_t>(copy.srcY), static_cast<std::int16_t>(copy.dstX),
                static_cast<std::int16_t>(copy.dstY), static_cast<std::uint16_t>(copy.width),
                static_cast<std::uint16_t>(copy.height));
}

void CaptionWindowX11::Present(int x, int y) {
  if (m_pixmap == 0) return;
  if (m_mode == Mode::Shaped) {
    // Sent with the next mask. When more ticks come within one frame than the ring holds,
    // the oldest are dropped: later copies cover nearly all of what they drew.
    if (m_queuedCount == kMaxQueuedCopies) {
      m_queuedStart = (m_queuedStart + 1) % kMaxQueuedCopies;
      --m_queuedCount;
    }
    m_queued[(m_queuedStart + m_queuedCount) % kMaxQueuedCopies] = QPoint(x, y);
    ++m_queuedCount;
    return;
  }
  Copy copy;
  if (!Clip(x, y, copy)) return;
  CopyToWindow(copy);
  xcb_flush(m_connection);
}

void CaptionWindowX11::ShapedFrame() {
  const bool mirrorFits = m_mirrorWidth == m_windowWidth && m_mirrorHeight == m_windowHeight;
  for (int i = 0; i < m_queuedCount && mirrorFits && m_pixmap != 0; ++i) {
    const QPoint at = m_queued[(m_queuedStart + i) % kMaxQueuedCopies];
    Copy copy;
    if (!Clip(at.x(), at.y(), copy)) continue;
    for (int row = 0; row < copy.height; ++row) {
      std::memcpy(
          &m_mirror[static_cast<std::size_t>(copy.dstY + row) * m_mirrorWidth + copy.dstX],
          &m_imageMask[static_cast<std::size_t>(copy.srcY + row) * m_imageWidth + copy.srcX],
          static_cast<std::size_t>(copy.width));
    }
  }
  // The copies, then the mask built from them. Copies outside the old mask still reach a
  // redirected (32-bit) window's pixels; for any other window the last copy is made once
  // more inside the new mask.
  // Of each copy but the last, only the part that the next one does not cover changes
  // what the window ends up showing: a strip when the image moved along one axis.
  for (int i = 0; i < m_queuedCount && m_pixmap != 0; ++i) {
    const QPoint at = m_queued[(m_queuedStart + i) % kMaxQueuedCopies];
    QRect part(0, 0, m_imageWidth, m_imageHeight);
    if (i + 1 < m_queuedCount) {
      const QPoint step = m_queued[(m_queuedStart + i + 1) % kMaxQueuedCopies] - at;
      if (step.y() == 0 && std::abs(step.x()) < m_imageWidth) {
        part = step.x() < 0 ? QRect(m_imageWidth + step.x(), 0, -step.x(), m_imageHeight)
                            : QRect(0, 0, step.x(), m_imageHeight);
      } else if (step.x() == 0 && std::abs(step.y()) < m_imageHeight) {
        part = step.y() < 0 ? QRect(0, m_imageHeight + step.y(), m_imageWidth, -step.y())
                            : QRect(0, 0, m_imageWidth, step.y());
      }
    }
    Copy copy;
    if (!part.isEmpty() && ClipPart(at.x(), at.y(), part, copy)) CopyToWindow(copy);
    m_framePosition = at;
    m_framed = true;
  }
  RebuildShape();
  if (m_framed && m_queuedCount > 0) {
    Copy copy;
    if (Clip(m_framePosition.x(), m_framePosition.y(), copy)) CopyToWindow(copy);
  }
  m_queuedStart = m_queuedCount = 0;
  xcb_flush(m_connection);
}

void CaptionWindowX11::ResizeShapeBuffers(int width, int height) {
  if (width == m_mirrorWidth && height == m_mirrorHeight) return;
  // What stays on the window keeps its place (north-west bit gravity); new area is key.
  std::vector<std::uint8_t> mirror(static_cast<std::size_t>(width) * height, 0);
  const int keepWidth = std::min(width, m_mirrorWidth);
  const int keepHeight = std::min(height, m_mirrorHeight);
  for (int y = 0; y < keepHeight; ++y) {
    std::memcpy(&mirror[static_cast<std::size_t>(y) * width],
                &m_mirror[static_cast<std::size_t>(y) * m_mirrorWidth],
                static_cast<std::size_t>(keepWidth));
  }
  m_mirror.swap(mirror);
  m_mirrorWidth = width;
  m_mirrorHeight = height;

  if (m_maskPixmap != 0) xcb_free_pixmap(m_connection, m_maskPixmap);
  if (m_maskGc != 0) xcb_free_gc(m_connection, m_maskGc);
  m_maskPixmap = 0;
  m_maskGc = 0;
  if (width <= 0 || height <= 0) return;
  const int w = std::min(width, kMaxCoordinate);
  const int h = std::min(height, kMaxCoordinate);
  m_maskPixmap = xcb_generate_id(m_connection);
  xcb_create_pixmap(m_connection, 1, m_maskPixmap, m_window, static_cast<std::uint16_t>(w),
                    static_cast<std::uint16_t>(h));
  m_maskGc = xcb_generate_id(m_connection);
  xcb_create_gc(m_connection, m_maskGc, m_maskPixmap, 0, nullptr);
  const int pad = std::max<int>(8, xcb_get_setup(m_connection)->bitmap_format_scanline_pad);
  const int stride = (w + pad - 1) / pad * pad / 8;
  m_bitmap.assign(static_cast<std::size_t>(stride) * h, 0);
}

void CaptionWindowX11::RebuildShape() {
  m_shapeDirty = false;
  if (m_maskPixmap == 0) return;
  const int w = std::min(m_mirrorWidth, kMaxCoordinate);
  const int h = std::min(m_mirrorHeight, kMaxCoordinate);

  // As rectangles, rows with the same runs merged into one band: far cheaper for the
  // server than a bitmap. A mask too fragmented for one request goes as a bitmap.
  const std::size_t maxRects =
      (static_cast<std::size_t>(xcb_get_maximum_request_length(m_connection)) * 4 - 16) /
      sizeof(xcb_rectangle_t);
  m_rects.clear();
  std::size_t bandStart = 0;
  bool fits = true;
  for (int y = 0; y < h && fits; ++y) {
    const std::uint8_t* in = &m_mirror[static_cast<std::size_t>(y) * m_mirrorWidth];
    const std::size_t rowStart = m_rects.size();
    for (int x = 0; x < w;) {
      if (in[x] == 0) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < w && in[x] != 0) ++x;
      m_rects.push_back({static_cast<std::int16_t>(from), static_cast<std::int16_t>(y),
                         static_cast<std::uint16_t>(x - from), 1});
    }
    const std::size_t runs = m_rects.size() - rowStart;
    bool same = y > 0 && runs == rowStart - bandStart;
    for (std::size_t i = 0; same && i < runs; ++i) {
      same = m_rects[bandStart + i].x == m_rects[rowStart + i].x &&
             m_rects[bandStart + i].width == m_rects[rowStart + i].width;
    }
    if (same) {
      m_rects.resize(rowStart);
      for (std::size_t i = bandStart; i < rowStart; ++i) ++m_rects[i].height;
    } else {
      bandStart = rowStart;
    }
    fits = m_rects.size() <= maxRects;
  }
  if (fits) {
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                         XCB_CLIP_ORDERING_YX_BANDED, m_window, 0, 0,
                         static_cast<std::uint32_t>(m_rects.size()), m_rects.data());
    xcb_flush(m_connection);
    return;
  }

  const int stride = static_cast<int>(m_bitmap.size()) / h;
  const bool lsbFirst =
      xcb_get_setup(m_connection)->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* out = &m_bitmap[static_cast<std::size_t>(y) * stride];
    std::memset(out, 0, static_cast<std::size_t>(stride));
    const std::uint8_t* in = &m_mirror[static_cast<std::size_t>(y) * m_mirrorWidth];
    for (int x = 0; x < w; ++x) {
      if (in[x] != 0)
        out[x >> 3] |= static_cast<std::uint8_t>(lsbFirst ? 1u << (x & 7) : 0x80u >> (x & 7));
    }
  }
  PutImage(m_maskPixmap, m_maskGc, XCB_IMAGE_FORMAT_XY_PIXMAP, 1, w, h, stride, m_bitmap.data());
  xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, m_window, 0, 0,
                 m_maskPixmap);
  xcb_flush(m_connection);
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
  if (m_mode != Mode::Shaped || !m_framed || m_pixmap == 0 || eventType != "xcb_generic_event_t")
    return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_EXPOSE) return false;
  const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
  if (expose->window != m_window) return false;
  // The exposed part of what the last frame drew, again.
  Copy copy;
  if (Clip(m_framePosition.x(), m_framePosition.y(), copy)) {
    const int left = std::max<int>(copy.dstX, expose->x);
    const int top = std::max<int>(copy.dstY, expose->y);
    const int right = std::min(copy.dstX + copy.width, expose->x + expose->width);
    const int bottom = std::min(copy.dstY + copy.height, expose->y + expose->height);
    if (right > left && bottom > top) {
      CopyToWindow({copy.srcX + left - copy.dstX, copy.srcY + top - copy.dstY, left, top,
                    right - left, bottom - top});
    }
  }
  if (expose->count == 0) xcb_flush(m_connection);
  return false;
}

}  // namespace zentaline::platform
