#include "caption_window_x11.h"

#include "move_resize_x11.h"
#include "window_geometry_x11.h"
#include "window_state_x11.h"
#include "x_connection.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace zentaline::platform {
namespace {

constexpr int kCompositorCheckMs = 1000;
// WORKAROUND: the X server (Xorg and Xvfb 21.1) sends no RandR notification when a client
// sets or deletes a monitor (xrandr --setmonitor, --delmonitor), so the list is read again
// this often as well.
constexpr int kMonitorCheckMs = 1000;
// An exposed part of a shaped window is copied again this long after the expose, unless a
// tick has copied the whole image in the meantime.
constexpr int kExposeRepaintMs = 20;
// The shortest time between two frames of a shaped window: one display refresh at 60 Hz.
constexpr qint64 kShapedFrameMs = 16;

// 0x00BBGGRR (the settings' colour order) to the X server's 0x00RRGGBB.
std::uint32_t ToRgb(std::uint32_t colorValue) {
  return ((colorValue & 0xFF) << 16) | (colorValue & 0xFF00) | ((colorValue >> 16) & 0xFF);
}

}  // namespace

CaptionWindowX11::CaptionWindowX11(xcb_window_t window)
    : m_x(WindowConnectionX11::ForWindow(window)), m_tiles(m_x), m_shape(m_x), m_monitors(m_x) {
  if (m_x.connection == nullptr) return;
  m_parent = m_x.root;
  m_compositorSelection = m_x.Atom(("_NET_WM_CM_S" + std::to_string(m_x.screen)).c_str());

  m_exposeTimer.setSingleShot(true);
  m_exposeTimer.setInterval(kExposeRepaintMs);
  QObject::connect(&m_exposeTimer, &QTimer::timeout, [this] {
    if (m_mode != Mode::Shaped || !m_framed) return;
    CopyImage(m_framePosition.x(), m_framePosition.y());
    xcb_flush(m_x.connection);
  });
  m_frameTimer.setSingleShot(true);
  m_frameTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_frameTimer, &QTimer::timeout, [this] {
    if (m_mode == Mode::Shaped && !m_tiles.Empty()) ShapedFrame();
  });
  m_compositorTimer.setInterval(kCompositorCheckMs);
  QObject::connect(&m_compositorTimer, &QTimer::timeout, [this] { CheckCompositor(); });
  m_monitorList = m_monitors.Read();
  m_monitorTimer.setInterval(kMonitorCheckMs);
  QObject::connect(&m_monitorTimer, &QTimer::timeout, [this] { CheckMonitors(); });
  m_monitorTimer.start();

  QCoreApplication::instance()->installNativeEventFilter(this);
}

CaptionWindowX11::~CaptionWindowX11() {
  if (m_x.connection == nullptr) return;
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void CaptionWindowX11::SetSkipTaskbar() { platform::SetSkipTaskbar(m_x); }

void CaptionWindowX11::SetStayOnTop(bool on, bool shown) {
  if (m_x.connection == nullptr) return;
  platform::SetStayOnTop(m_x, on, shown, platform::Mapped(m_x));
}

void CaptionWindowX11::SetWindowColor(std::uint32_t colorValue) {
  const std::uint32_t rgb = ToRgb(colorValue);
  if (rgb == m_keyRgb) return;
  m_keyRgb = rgb;
  ApplyBackground();
  if (m_x.connection != nullptr) xcb_flush(m_x.connection);
}

void CaptionWindowX11::SetTransparent(bool on) {
  m_transparent = on;
  CheckCompositor();
  UpdateMode();
}

bool CaptionWindowX11::CompositorRunning() const {
  if (m_x.connection == nullptr || m_compositorSelection == XCB_ATOM_NONE) return false;
  return SelectionOwner(m_x.connection, m_compositorSelection) != XCB_NONE;
}

void CaptionWindowX11::CheckCompositor() {
  const bool running = CompositorRunning();
  if (running == m_compositor) return;
  m_compositor = running;
  UpdateMode();
}

void CaptionWindowX11::UpdateMode() {
  if (m_x.connection == nullptr) return;
  if (m_transparent)
    m_compositorTimer.start();
  else
    m_compositorTimer.stop();

  const Mode next = !m_transparent                     ? Mode::Opaque
                    : (m_compositor && m_x.depth == 32) ? Mode::Alpha
                                                       : Mode::Shaped;
  if (next == m_mode) return;
  const Mode previous = m_mode;
  m_mode = next;

  // The tiles already hold key pixels with alpha 0 when transparency is on, so that a
  // compositor starting or ending needs no new upload, only the shape set or removed.
  // Leaving the shaped mode gives the window and its frame their whole area back; any
  // change of mode makes the held region invalid.
  if (previous == Mode::Shaped)
    m_shape.Clear();
  else
    m_shape.Invalidate();
  ApplyBackground();
  if (m_mode == Mode::Shaped) {
    // Nothing shows until the next copy brings the shape with it.
    m_shape.Hide();
  } else {
    // The whole window shows the window colour until the next tick copies the image.
    xcb_clear_area(m_x.connection, 0, m_x.window, 0, 0, 0, 0);
  }
  if (m_framed) {
    m_sinceFrame.invalidate();
    Present(m_framePosition.x(), m_framePosition.y());
  }
  xcb_flush(m_x.connection);
}

void CaptionWindowX11::ApplyBackground() {
  if (m_x.connection == nullptr) return;
  if (m_mode == Mode::Shaped) {
    // Exposed pixels keep what is there until the copy that follows.
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(m_x.connection, m_x.window, XCB_CW_BACK_PIXMAP, &none);
    return;
  }
  std::uint32_t pixel = m_keyRgb;
  if (m_x.depth == 32) pixel = m_mode == Mode::Alpha ? 0 : (0xFF000000u | m_keyRgb);
  xcb_change_window_attributes(m_x.connection, m_x.window, XCB_CW_BACK_PIXEL, &pixel);
}

void CaptionWindowX11::SetImage(const QImage& image) {
  if (m_x.connection == nullptr) return;
  m_frameTimer.stop();
  QImage pixels = image;
  if (!pixels.isNull() && pixels.format() != QImage::Format_RGB32 &&
      pixels.format() != QImage::Format_ARGB32 &&
      pixels.format() != QImage::Format_ARGB32_Premultiplied)
    pixels = pixels.convertToFormat(QImage::Format_RGB32);
  // The mask and the alpha-0 key pixels both follow transparency, so that either mode can
  // show the image when a compositor starts or ends.
  m_shape.SetMask(m_transparent && !pixels.isNull() ? ShapeMask(pixels, m_keyRgb) : ShapeMask());
  m_tiles.Upload(pixels, m_transparent ? std::optional<std::uint32_t>(m_keyRgb) : std::nullopt);
  xcb_flush(m_x.connection);
}

void CaptionWindowX11::SetWindowSize(int width, int height) {
  m_windowWidth = std::max(0, width);
  m_windowHeight = std::max(0, height);
  m_shape.SetWindowSize(m_windowWidth, m_windowHeight);
}

void CaptionWindowX11::CopyImage(int x, int y) {
  m_tiles.Copy(m_x.window, x, y, QRect(0, 0, m_windowWidth, m_windowHeight),
               QSize(m_windowWidth, m_windowHeight));
}

void CaptionWindowX11::Present(int x, int y, std::span<const QRect> uncovered) {
  if (m_x.connection == nullptr || m_tiles.Empty()) return;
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
    xcb_clear_area(m_x.connection, 0, m_x.window, static_cast<std::int16_t>(strip.x()),
                   static_cast<std::int16_t>(strip.y()), static_cast<std::uint16_t>(strip.width()),
                   static_cast<std::uint16_t>(strip.height()));
  CopyImage(x, y);
  xcb_flush(m_x.connection);
}

void CaptionWindowX11::ShapedFrame() {
  m_frameTimer.stop();
  m_exposeTimer.stop();
  m_sinceFrame.start();
  m_framePosition = m_pendingPosition;
  m_framed = true;
  // The shape first, then the copy that fills it: both reach the server in one batch, so
  // the window never shows a pixel of the shape that the image has not painted.
  m_shape.Frame(m_framePosition.x(), m_framePosition.y());
  CopyImage(m_framePosition.x(), m_framePosition.y());
  xcb_flush(m_x.connection);
}

bool CaptionWindowX11::StartSystemMoveResize(QPoint rootPointer, int edge) {
  return platform::StartSystemMoveResize(m_x, rootPointer, edge);
}

void CaptionWindowX11::CancelSystemMoveResize() { platform::CancelSystemMoveResize(m_x); }

bool CaptionWindowX11::LeftButtonDown() const { return platform::LeftButtonDown(m_x); }

QRect CaptionWindowX11::ServerGeometry() const { return platform::ServerGeometry(m_x); }

bool CaptionWindowX11::Mapped() const { return platform::Mapped(m_x); }

QRect CaptionWindowX11::RequestGeometry(const QRect& target) {
  const QRect outcome = platform::RequestGeometry(m_x, target);
  if (platform::Mapped(m_x)) {
    m_seenGeometry = m_toldGeometry = outcome;
    m_untoldSeen = QRect();
  }
  return outcome;
}

void CaptionWindowX11::SetClickThrough(bool on) {
  m_clickThrough = on;
  platform::SetClickThrough(m_x, on);
}

void CaptionWindowX11::CheckMovedUntold(bool atOnce) {
  if (!m_movedUntold || m_toldGeometry.isNull() || !platform::Mapped(m_x)) return;
  const QRect now = ServerGeometry();
  if (now == m_toldGeometry) {
    m_untoldSeen = QRect();
    return;
  }
  // The window manager tells of a move it made for another program after making it: its
  // notification may still wait to be handled at this read, but not at the next one.
  if (!atOnce && now != m_untoldSeen) {
    m_untoldSeen = now;
    return;
  }
  m_untoldSeen = QRect();
  m_seenGeometry = m_toldGeometry = now;
  m_movedUntold(now);
}

void CaptionWindowX11::CheckMonitors(bool closing) {
  CheckMovedUntold(closing);
  const QRect seen = m_seenGeometry;
  std::vector<QRect> now = m_monitors.Read();
  if (platform::Mapped(m_x)) m_seenGeometry = ServerGeometry();
  if (now == m_monitorList) return;
  m_monitorList = std::move(now);
  if (m_monitorsChanged) m_monitorsChanged(seen);
  // Where the change left the window is what the next change starts from.
  if (platform::Mapped(m_x)) m_seenGeometry = ServerGeometry();
}

bool CaptionWindowX11::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if (m_monitors.IsChange(event)) {
    // Not inside Qt's own handling of the event, which updates its screens.
    QTimer::singleShot(0, &m_monitorTimer, [this] { CheckMonitors(); });
    return false;
  }
  if ((event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
    // Read after Qt's own handling of the event.
    const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
    if (configure->window != m_x.window) return false;
    m_untoldSeen = QRect();
    // The size, always; the place when it is the root's: a window manager's synthetic
    // notification, or the window's own while no frame holds it.
    if (!m_toldGeometry.isNull()) {
      if ((event->response_type & 0x80) != 0 || m_parent == m_x.root)
        m_toldGeometry.moveTopLeft(QPoint(configure->x, configure->y));
      m_toldGeometry.setSize(QSize(configure->width, configure->height));
    }
    QTimer::singleShot(0, &m_monitorTimer, [this] { CheckMonitors(); });
    return false;
  }
  if ((event->response_type & 0x7F) == XCB_REPARENT_NOTIFY) {
    // A window manager that takes the window (or lets it go) puts it into a frame of its
    // own: the next frame shapes that frame too, so that none of its pixels show around
    // the text. The frame copies the window's shape itself only when it gets to it, which
    // on a loaded machine may be many frames late.
    const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
    if (reparent->window != m_x.window) return false;
    m_parent = reparent->parent;
    m_shape.Invalidate();
    return false;
  }
  if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
    if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window != m_x.window) return false;
    m_seenGeometry = m_toldGeometry = ServerGeometry();
    m_untoldSeen = QRect();
    // A window manager reads the input shape only when told of a change of it (openbox
    // gives its frame the client's shape then): set again once it has taken the window.
    if (m_clickThrough) platform::SetClickThrough(m_x, true);
    if (m_mapped) m_mapped();
    return false;
  }
  if (m_mode != Mode::Shaped || !m_framed || m_tiles.Empty()) return false;
  if ((event->response_type & 0x7F) != XCB_EXPOSE) return false;
  const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
  if (expose->window != m_x.window) return false;
  // The background is none, so nothing paints what an expose uncovers. Every tick moves the
  // shape and so exposes what it takes in, and then copies the whole image anyway: one copy
  // a little later covers exposes that no tick follows (slow ticks, a window moved away).
  if (!m_exposeTimer.isActive()) m_exposeTimer.start();
  return false;
}

}  // namespace zentaline::platform
