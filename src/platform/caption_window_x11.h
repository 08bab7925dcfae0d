#pragma once

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <vector>

#include <xcb/xcb.h>

namespace zentaline::platform {

// The X protocol's range of window coordinates and sizes (16 bits).
inline constexpr int kMinCoordinate = -32768;
inline constexpr int kMaxCoordinate = 32767;

// The X11 side of a caption window: window state (no taskbar entry, stay-on-top),
// colour-key transparency, and presenting a rendered image from a server-side pixmap.
//
// It works on an existing native window (QWidget::winId()) and never re-creates it.
// Colour-key transparency uses the window's alpha channel when a compositor runs and the
// window has a 32-bit visual; otherwise an X Shape bounding mask of the pixels that are
// not the key colour, kept from a client-side copy of what is on the window. In that case
// the copies of the ticks are sent together with the new mask, at most every 16 ms, so
// that the window never shows a key-coloured pixel inside its shape. Its background is
// then none, and what an expose uncovers is copied again at once.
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

  // Uploads `image` into the server-side pixmap that Present() copies from.
  void SetImage(const QImage& image);
  // The client size of the window, as the widget last saw it.
  void SetWindowSize(int width, int height);
  // One tick: copies the whole image to the window with its top-left corner at (x, y).
  void Present(int x, int y);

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
  // Asks for `target` (root coordinates, client size) in one request and waits, bounded,
  // for the X server's outcome, which it returns.
  QRect RequestGeometry(const QRect& target);

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  enum class Mode { Opaque, Alpha, Shaped };

  xcb_atom_t Atom(const char* name) const;
  bool Supported(xcb_atom_t atom) const;
  void SendMoveResize(std::uint32_t direction, QPoint rootPointer);
  void Configure(const QRect& target, bool withSize);
  QRect AwaitGeometry(const QRect& target, const QRect& before) const;
  bool CompositorRunning() const;
  void CheckCompositor();
  void UpdateMode();
  void UploadImage();
  void ApplyBackground();
  void ResizeShapeBuffers(int width, int height);
  // The part of the image at (x, y) that lies on the window; false when none does.
  struct Copy {
    int srcX, srcY, dstX, dstY, width, height;
  };
  bool Clip(int x, int y, Copy& copy) const;
  // The same for `part` of the image (in image coordinates).
  bool ClipPart(int x, int y, const QRect& part, Copy& copy) const;
  void CopyToWindow(const Copy& copy);
  // Shaped mode: applies the queued copies to the mirror, sends them and sets the mask
  // built from the mirror.
  void ShapedFrame();
  void RebuildShape();
  void PutImage(xcb_drawable_t target, xcb_gcontext_t gc, std::uint8_t format,
                std::uint8_t depth, int width, int height, int stride, const std::uint8_t* data);

  xcb_connection_t* m_connection = nullptr;
  xcb_window_t m_window = 0;
  xcb_window_t m_root = 0;
  std::uint8_t m_depth = 24;
  xcb_atom_t m_compositorSelection = 0;

  std::uint32_t m_keyRgb = 0xFFFFFF;  // 0x00RRGGBB
  bool m_transparent = false;
  bool m_compositor = false;
  Mode m_mode = Mode::Opaque;

  QImage m_image;  // what was rendered, 0xFFRRGGBB pixels
  std::vector<std::uint8_t> m_imageMask;  // 1 where the image is not the key colour
  xcb_pixmap_t m_pixmap = 0;
  xcb_gcontext_t m_gc = 0;
  int m_imageWidth = 0;
  int m_imageHeight = 0;
  int m_windowWidth = 0;
  int m_windowHeight = 0;

  // Shaped mode: what is on the window (1 = not the key colour), the bitmap built from it,
  // and the depth-1 pixmap the bounding shape is set from.
  std::vector<std::uint8_t> m_mirror;
  std::vector<std::uint8_t> m_bitmap;
  std::vector<xcb_rectangle_t> m_rects;
  int m_mirrorWidth = 0;
  int m_mirrorHeight = 0;
  xcb_pixmap_t m_maskPixmap = 0;
  xcb_gcontext_t m_maskGc = 0;
  bool m_shapeDirty = false;
  static constexpr int kMaxQueuedCopies = 4096;
  std::vector<QPoint> m_queued;  // ring of the positions of the ticks since the last frame
  int m_queuedStart = 0;
  int m_queuedCount = 0;
  QPoint m_framePosition;  // the last copy of the last frame: what the window shows
  bool m_framed = false;
  QTimer m_shapeTimer;       // a frame at most once per 16 ms
  QTimer m_compositorTimer;  // notices a compositor starting or ending
};

}  // namespace zentaline::platform
