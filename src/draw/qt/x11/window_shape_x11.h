#pragma once

#include "shape_mask.h"
#include "window_connection_x11.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

namespace zentaline::platform {

// The X Shape bounding region of a caption window whose key-coloured pixels are left out
// without a compositor, moved along with the image tick by tick.
//
// The region comes from the mask of the image (worked out once per image). The server holds
// the part of it around the window on a hidden, never mapped child window of ours (the
// holder): a frame moves the held region with the image by one offset request while it still
// covers the window, else sets it anew around the window. A new mask or a new window size
// makes the held region invalid, and so does every change of the transparency mode.
//
// A reparenting window manager copies the window's shape onto its frame only once it has
// seen the change; until then the frame's own pixels show where the window's shape gave way.
// So the same region goes to the frame in the same batch.
class WindowShapeX11 {
 public:
  explicit WindowShapeX11(const WindowConnectionX11& x);
  ~WindowShapeX11();

  WindowShapeX11(const WindowShapeX11&) = delete;
  WindowShapeX11& operator=(const WindowShapeX11&) = delete;

  // The pixels of the new image that are not the key colour (empty when opaque).
  void SetMask(ShapeMask mask);
  // The client size of the window.
  void SetWindowSize(int width, int height);
  // The next frame sets the region anew, on the window and on the frame it finds around it
  // then (call when the window has been reparented).
  void Invalidate() { m_valid = false; }

  // Entering the shaped mode: the window shows nothing until a frame brings its shape.
  void Hide();
  // Leaving the shaped mode: the window and the window manager's frame lose their shape
  // and show whole again.
  void Clear();

  // One frame's shape for the image at (x, y): first the outermost window (the frame, or
  // the window) is emptied, then the window and the frame take the new shape. The caller
  // copies the image right after, in the same flush, so that the window never shows a pixel
  // of the shape that the image has not painted. The exposes these requests cause are not
  // selected while they are sent (quiet); other exposes still come.
  void Frame(int x, int y);

 private:
  void SetShape(int x, int y);
  void FindFrame();
  void ReadEventMask();
  void SetEventMask(std::uint32_t mask);
  void SendShape(xcb_window_t target);

  WindowConnectionX11 m_x;
  ShapeMask m_mask;
  int m_windowWidth = 0;
  int m_windowHeight = 0;

  // The region on m_holder: the mask with the image at m_setAt, cut to m_span (window
  // coordinates), then offset so that the image stands at m_at.
  xcb_window_t m_holder = 0;
  bool m_valid = false;
  QPoint m_setAt;
  QPoint m_at;
  QRect m_span;
  std::vector<xcb_rectangle_t> m_rects;
  // The events this connection selects on the window (Qt chose them).
  std::uint32_t m_eventMask = 0;
  // The window manager's frame around the window, if any, and where the window lies in it.
  xcb_window_t m_frame = 0;
  QPoint m_frameOffset;
};

// The window's input shape: empty, so that every pointer event goes to what lies beneath,
// or the whole window again. Independent of the bounding shape above.
void SetClickThrough(const WindowConnectionX11& x, bool on);

}  // namespace zentaline::platform
