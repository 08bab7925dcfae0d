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

#include "shape_mask.h"

namespace zentaline::platform {

// The X protocol's range of window coordinates and sizes (16 bits).
inline constexpr int kMinCoordinate = -32768;
inline constexpr int kMaxCoordinate = 32767;

// The X11 side of a caption window: window state (no taskbar entry, stay-on-top),
// colour-key transparency, and presenting a rendered image from server-side pixmaps.
//
// It works on an existing native window (QWidget::winId()) and never re-creates it.
// The image lives only on the server, cut into tiles of at most 32,767 pixels a side (the
// protocol's limit for one pixmap); a tick copies from each tile the window shows.
// Colour-key transparency uses the window's alpha channel when a compositor runs and the
// window has a 32-bit visual; otherwise an X Shape bounding region of the pixels that are
// not the key colour. That region is worked out once per image, from the image itself,
// and kept client-side as bands of runs. The server holds the part of it around the window
// on a hidden window of ours; each frame empties the shape of the outermost window (ours or
// the window manager's frame), moves the held region with the image by one offset request
// and sets it on the window and the frame, in the same batch as the copy (a frame shows the
// newest tick, at most once per display refresh).
class CaptionWindowX11 : public QAbstractNativeEventFilter {
 public:
  explicit CaptionWindowX11(xcb_window_t window);
  ~CaptionWindowX11() override;

  CaptionWindowX11(const CaptionWindowX11&) = delete;
  CaptionWindowX11& operator=(const CaptionWindowX11&) = delete;

  xcb_window_t Window() const { return m_window; }
  std::uint8_t Depth() const { return m_depth; }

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
  // Asks for `target` (root coordinates, client size) in one request and waits, bounded,
  // for the X server's outcome, which it returns.
  QRect RequestGeometry(const QRect& target);

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  enum class Mode { Opaque, Alpha, Shaped };

  // A part of the image in its own server-side pixmap.
  struct Tile {
    xcb_pixmap_t pixmap;
    int x, y, width, height;  // in image coordinates
  };
  // The part of the image at (x, y) that lies on the window; false when none does.
  struct Copy {
    int srcX, srcY, dstX, dstY, width, height;
  };

  xcb_atom_t Atom(const char* name) const;
  bool Supported(xcb_atom_t atom) const;
  void SendMoveResize(std::uint32_t direction, QPoint rootPointer);
  void Configure(const QRect& target, bool withSize);
  QRect AwaitGeometry(const QRect& target, const QRect& before) const;
  bool CompositorRunning() const;
  void CheckCompositor();
  void UpdateMode();
  void ApplyBackground();
  void FreeTiles();
  void UploadTile(const QImage& image, Tile& tile);
  // The part of `part` (image coordinates) of the image at (x, y) that lies inside `area`
  // of the window; false when none does.
  bool ClipPart(int x, int y, const QRect& part, const QRect& area, Copy& copy) const;
  // Copies what the image at (x, y) shows inside `area` of the window onto `target` (the
  // window or its backing pixmap).
  void CopyImage(xcb_drawable_t target, int x, int y, const QRect& area);

  // Shaped mode: the bounding region for the image at (x, y), by an offset of the one the
  // server holds when that still covers the window, else set anew around the window; then
  // set on the window and its frame.
  void UpdateShape(int x, int y);
  // Shaped mode: the shape and the copy for the newest position, in one batch.
  void ShapedFrame();
  void SetShape(int x, int y);
  // The window manager's frame around the window, if any, and where the window lies in it.
  void FindFrame();
  // The events this connection selects on the window (Qt chose them), and changing them.
  void ReadEventMask();
  void SetEventMask(std::uint32_t mask);
  void SendShape(xcb_window_t target);
  void PutImageRows(xcb_drawable_t target, int top, int width, int height, int stride,
                    const std::uint8_t* data);

  xcb_connection_t* m_connection = nullptr;
  xcb_window_t m_window = 0;
  xcb_window_t m_root = 0;
  std::uint8_t m_depth = 24;
  xcb_atom_t m_compositorSelection = 0;

  std::uint32_t m_keyRgb = 0xFFFFFF;  // 0x00RRGGBB
  bool m_transparent = false;
  bool m_compositor = false;
  Mode m_mode = Mode::Opaque;

  std::vector<Tile> m_tiles;
  xcb_gcontext_t m_gc = 0;
  int m_imageWidth = 0;
  int m_imageHeight = 0;
  int m_windowWidth = 0;
  int m_windowHeight = 0;
  ShapeMask m_mask;  // transparent: the pixels of the image that are not the key colour

  // The region the server holds on m_shapeHolder (an unmapped child of the window): the
  // mask with the image at m_shapeSetAt, cut to m_shapeSpan (window coordinates), then
  // offset so that the image stands at m_shapeAt.
  xcb_window_t m_shapeHolder = 0;
  std::uint32_t m_eventMask = 0;
  bool m_shapeValid = false;
  QPoint m_shapeSetAt;
  QPoint m_shapeAt;
  QRect m_shapeSpan;
  std::vector<xcb_rectangle_t> m_rects;
  // A reparenting window manager copies the window's shape onto its frame, but only once
  // it has seen the change; until then the frame's own (black) pixels show where the
  // window's shape gave way. The same region goes to the frame in the same batch.
  xcb_window_t m_frame = 0;
  QPoint m_frameOffset;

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
};

}  // namespace zentaline::platform
