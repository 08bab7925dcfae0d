#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "image_tiles_x11.h"
#include "monitors_x11.h"
#include "window_connection_x11.h"
#include "window_shape_x11.h"

namespace zentaline::platform {

// The X11 side of a caption window: window state (no taskbar entry, stay-on-top),
// colour-key transparency, and presenting a rendered image from server-side pixmaps.
//
// It works on an existing native window (QWidget::winId()) and never re-creates it. It
// chooses between the two transparency modes and presents; the pieces it holds do the rest,
// one concern each: EWMH state (window_state_x11), drags handed to the window manager
// (move_resize_x11), the geometry request and its read-back (window_geometry_x11), the
// image on the server (image_tiles_x11) and the shape (window_shape_x11).
// Colour-key transparency uses the window's alpha channel when a compositor runs and the
// window has a 32-bit visual; otherwise an X Shape bounding region of the pixels that are
// not the key colour, worked out once per image. A shaped window shows the newest tick at
// most once per display refresh, the shape and the copy in one batch.
class CaptionWindowX11 : public QAbstractNativeEventFilter {
 public:
  explicit CaptionWindowX11(xcb_window_t window);
  ~CaptionWindowX11() override;

  CaptionWindowX11(const CaptionWindowX11&) = delete;
  CaptionWindowX11& operator=(const CaptionWindowX11&) = delete;

  xcb_window_t Window() const { return m_x.window; }
  std::uint8_t Depth() const { return m_x.depth; }

  // Marks the window as having no taskbar entry; call before the window is first shown.
  void SetSkipTaskbar();
  // Adds or removes _NET_WM_STATE_ABOVE. `shown`: show() has been called for the window,
  // so a window manager manages it (or is about to) and must be asked by message.
  void SetStayOnTop(bool on, bool shown);

  // The window colour (0x00BBGGRR): fills exposed areas and is the transparency key.
  void SetWindowColor(std::uint32_t colorValue);
  void SetTransparent(bool on);
  bool Transparent() const { return m_transparent; }
  // Whether key-coloured pixels are made transparent through the alpha channel (a
  // compositor runs and the window has 32 bits) rather than a Shape mask.
  bool UsesAlpha() const { return m_mode == Mode::Alpha; }

  // Uploads `image` into the server-side tiles that Present() copies from, and works out
  // its transparency mask. No copy of the image is kept: transparency and the key colour
  // apply to the image of the next SetImage (the caption window renders again after
  // changing them).
  void SetImage(const QImage& image);
  // The client size of the window, as the widget last saw it.
  void SetWindowSize(int width, int height);
  // One tick: copies the whole image to the window with its top-left corner at (x, y), and
  // fills `uncovered` (window coordinates, outside the image) with the window colour, or
  // with nothing where transparency shows the desktop. A shaped window shows the newest
  // tick once per display refresh, with the shape moved along in the same batch; what lies
  // outside the image lies outside its shape.
  void Present(int x, int y, std::span<const QRect> uncovered = {});

  // Hands a move (edge 0) or a resize along one edge (Qt::Edge) that the left button
  // started at `rootPointer` to the window manager (_NET_WM_MOVERESIZE). False when no
  // window manager supports it.
  bool StartSystemMoveResize(QPoint rootPointer, int edge);
  // Withdraws a move or resize handed to the window manager that has not ended.
  void CancelSystemMoveResize();
  // Whether the left button is held, as the X server has it now.
  bool LeftButtonDown() const;

  // Position of the window on the screen and its size, as the X server has them.
  QRect ServerGeometry() const;
  // Whether the window is mapped (a window manager, if any, has shown it).
  bool Mapped() const;
  // Called whenever the window has been mapped (a window manager has placed it by then).
  void SetMappedHandler(std::function<void()> handler) { m_mapped = std::move(handler); }
  // Called, at a read of the monitors, with where the window stands when it stands
  // elsewhere than its map, its last request and its last ConfigureNotify left it, at two
  // reads in a row or at the read as the window closes: moved without a word to the
  // window. A window manager that moves the window's frame on another program's request
  // tells the window (ICCCM's synthetic ConfigureNotify); weston moves an X window it
  // places once it shows it, some time after the map, telling nothing.
  void SetMovedUntoldHandler(std::function<void(const QRect& at)> handler) {
    m_movedUntold = std::move(handler);
  }
  // Asks for `target` (root coordinates, client size) in one request and waits, bounded,
  // for the X server's outcome, which it returns.
  QRect RequestGeometry(const QRect& target);

  // The monitors as last read; `changed` is called when they change (read again once a
  // second, at each RandR notification and whenever somebody else moves or resizes the
  // window, since a window manager pulls a window whose monitor went away before the
  // next read) with the window's geometry from before the change (the read before, its
  // map or its last request), which a window manager answering the change has not moved
  // yet.
  const std::vector<QRect>& Monitors() const { return m_monitorList; }
  // Reads them now; `closing`: as the window closes, when a move nobody told the window
  // of is taken at once.
  void CheckMonitors(bool closing = false);
  void SetMonitorsChangedHandler(std::function<void(const QRect& seen)> changed) {
    m_monitorsChanged = std::move(changed);
  }
  // The pointer passes through the window (an empty input shape), or not.
  void SetClickThrough(bool on);

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  enum class Mode { Opaque, Alpha, Shaped };

  bool CompositorRunning() const;
  void CheckCompositor();
  void UpdateMode();
  void CheckMovedUntold(bool atOnce);
  void ApplyBackground();
  // Copies what the image at (x, y) shows inside the whole window onto it.
  void CopyImage(int x, int y);
  // Shaped mode: the shape and the copy for the newest position, in one batch.
  void ShapedFrame();

  WindowConnectionX11 m_x;
  xcb_atom_t m_compositorSelection = 0;

  std::uint32_t m_keyRgb = 0xFFFFFF;  // 0x00RRGGBB
  bool m_transparent = false;
  bool m_compositor = false;
  Mode m_mode = Mode::Opaque;

  ImageTilesX11 m_tiles;
  WindowShapeX11 m_shape;
  int m_windowWidth = 0;
  int m_windowHeight = 0;

  QPoint m_framePosition;  // the last copy: what the window shows
  bool m_framed = false;
  // Shaped mode: the newest position asked for, the frame that will show it, and the time
  // since the last frame.
  QPoint m_pendingPosition;
  QTimer m_frameTimer;
  QElapsedTimer m_sinceFrame;
  QTimer m_exposeTimer;      // copies again what an expose uncovered, unless a tick did
  QTimer m_compositorTimer;  // notices a compositor starting or ending
  std::function<void()> m_mapped;
  // Where the window's map, its last request or its last ConfigureNotify left it; null
  // before the map.
  QRect m_toldGeometry;
  // Where the last read found the window moved untold; null when it did not.
  QRect m_untoldSeen;
  // The window's parent: a window manager's frame, or the root.
  xcb_window_t m_parent = XCB_WINDOW_NONE;
  std::function<void(const QRect&)> m_movedUntold;

  MonitorsX11 m_monitors;
  std::vector<QRect> m_monitorList;
  // Where the window stood at the last read of the monitors, its map or its last request.
  QRect m_seenGeometry;
  QTimer m_monitorTimer;
  std::function<void(const QRect&)> m_monitorsChanged;
  bool m_clickThrough = false;
};

}  // namespace zentaline::platform
