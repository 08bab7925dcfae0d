#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "text_render_gdi.h"
#include "uncovered_area.h"
#include "window_class_win32.h"

// The caption window's native side on Windows: a borderless popup without taskbar button
// that the system moves and resizes from the hit codes it answers, switched into and out
// of the topmost band and into and out of colour-key transparency in place (the handle
// never changes), and presented by one BitBlt of the rendered image per tick, with the
// strips the image has left since the last one filled with the window colour. Areas the
// system asks to repaint are filled with the window colour; the next tick shows the text.
namespace zentaline {

class CaptionWindow : public platform::Window {
 public:
  // At kCaptionLayout, not yet shown.
  explicit CaptionWindow(const std::wstring& title);

  void Show();

  void SetStayOnTop(bool on);
  // The window colour and, while transparency is on, its key.
  void SetWindowColor(std::uint32_t color);
  // The key colour of transparency (used when it is on).
  void SetKeyColor(std::uint32_t color);
  void SetTransparent(bool on);
  // The pointer passes through the window to what lies beneath (WS_EX_TRANSPARENT on the
  // layered window; opaque windows become layered at full alpha for it).
  void SetClickThrough(bool on);
  // The narrowest outer width a drag of an edge may give the window (0: the system's).
  void SetMinimumWidth(std::int32_t width) { m_minimumWidth = width; }

  // The image each Present copies; the window keeps it until the next one.
  void SetImage(GdiImage image);
  // Copies the whole image with its top-left corner at (x, y) of the client area, and
  // fills with the window colour what an earlier copy left outside it.
  void Present(std::int32_t x, std::int32_t y);

  RECT Geometry() const;
  // The client size, kept from WM_SIZE: a tick asks it without a call into the system.
  SIZE ClientSize() const { return m_clientSize; }
  // Moves and sizes the window without activating it or changing its z-order.
  void SetGeometry(int x, int y, int width, int height);

 protected:
  // What a press at (x, y) of the client area does to a window of that outer size; until
  // the caption's layout is known, every edge resizes.
  virtual LRESULT HitTest(std::int32_t x, std::int32_t y, std::int32_t outerWidth,
                          std::int32_t outerHeight) const;

 private:
  LRESULT OnNcHitTest(LPARAM lParam) const;
  LRESULT OnEraseBackground(WPARAM wParam) const;
  // The extended style and the layered attributes for transparency and click-through.
  void ApplyLayered();

  SIZE m_clientSize{0, 0};
  HDC m_dc = nullptr;  // the class's own DC (CS_OWNDC), valid for the window's life
  GdiImage m_image;
  platform::UniqueBrush m_background;
  COLORREF m_backgroundColor;
  UncoveredArea m_uncovered;
  std::uint32_t m_keyColor = 0x00FFFFFF;
  bool m_transparent = false;
  bool m_clickThrough = false;
  std::int32_t m_minimumWidth = 0;
};

}  // namespace zentaline
