#include "caption_window.h"

#include <windowsx.h>

#include <utility>

#include "caption_layout.h"

// The portable hit codes carry the same names and values as <windows.h>'s macros; the
// macros step aside while the header is read.
#pragma push_macro("HTCAPTION")
#pragma push_macro("HTLEFT")
#pragma push_macro("HTRIGHT")
#pragma push_macro("HTTOP")
#pragma push_macro("HTBOTTOM")
#undef HTCAPTION
#undef HTLEFT
#undef HTRIGHT
#undef HTTOP
#undef HTBOTTOM
#include "hit_test.h"
#pragma pop_macro("HTBOTTOM")
#pragma pop_macro("HTTOP")
#pragma pop_macro("HTRIGHT")
#pragma pop_macro("HTLEFT")
#pragma pop_macro("HTCAPTION")

namespace zentaline {
namespace {

constexpr wchar_t kClassName[] = L"ZentalineCaptionWindow";

COLORREF Paint(std::uint32_t color) { return static_cast<COLORREF>(color & 0x00FFFFFF); }

}  // namespace

CaptionWindow::CaptionWindow(const std::wstring& title)
    : m_background(CreateSolidBrush(GetSysColor(COLOR_BTNFACE))),
      m_backgroundColor(GetSysColor(COLOR_BTNFACE)) {
  On(WM_NCHITTEST, [this](WPARAM, LPARAM lParam) { return OnNcHitTest(lParam); });
  On(WM_ERASEBKGND, [this](WPARAM wParam, LPARAM) { return OnEraseBackground(wParam); });
  // The system's sizing loop stops at the minimum track size.
  On(WM_GETMINMAXINFO, [this](WPARAM, LPARAM lParam) -> LRESULT {
    if (m_minimumWidth > 0)
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.x = m_minimumWidth;
    return 0;
  });
  On(WM_PAINT, [this](WPARAM, LPARAM) -> LRESULT {
    PAINTSTRUCT paint;
    BeginPaint(Handle(), &paint);  // erases with the window colour; the text waits for a tick
    EndPaint(Handle(), &paint);
    return 0;
  });
  On(WM_SIZE, [this](WPARAM, LPARAM lParam) -> LRESULT {
    m_clientSize = SIZE{LOWORD(lParam), HIWORD(lParam)};
    return 0;
  });
  // CS_OWNDC: the window keeps one DC, so a tick needs no GetDC/ReleaseDC.
  Create(kClassName, CS_OWNDC, WS_EX_TOOLWINDOW, WS_POPUP, title.c_str(), kCaptionLayout.x,
         kCaptionLayout.y, kCaptionLayout.width, kCaptionLayout.height);
  m_dc = GetDC(Handle());
  RECT client{};
  GetClientRect(Handle(), &client);
  m_clientSize = SIZE{client.right, client.bottom};
}

void CaptionWindow::Show() {
  ShowWindow(Handle(), SW_SHOW);
  UpdateWindow(Handle());
}

void CaptionWindow::SetStayOnTop(bool on) {
  SetWindowPos(Handle(), on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CaptionWindow::SetWindowColor(std::uint32_t color) {
  if (Paint(color) == m_backgroundColor) return;
  m_backgroundColor = Paint(color);
  m_background.Reset(CreateSolidBrush(m_backgroundColor));
  // What the window shows outside the image is still the old colour.
  m_uncovered.InvalidateAll();
}

void CaptionWindow::SetKeyColor(std::uint32_t color) {
  m_keyColor = color;
  if (m_transparent) SetLayeredWindowAttributes(Handle(), Paint(m_keyColor), 0, LWA_COLORKEY);
}

void CaptionWindow::SetTransparent(bool on) {
  m_transparent = on;
  ApplyLayered();
  if (!on) {
    // The whole window shows the window colour until the next tick.
    RedrawWindow(Handle(), nullptr, nullptr,
                 RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

void CaptionWindow::SetClickThrough(bool on) {
  m_clickThrough = on;
  ApplyLayered();
}

void CaptionWindow::ApplyLayered() {
  const LONG_PTR exStyle = GetWindowLongPtrW(Handle(), GWL_EXSTYLE);
  LONG_PTR next = exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED | WS_EX_TRANSPARENT);
  // The system passes the pointer through a window only when it is layered as well.
  if (m_transparent || m_clickThrough) next |= WS_EX_LAYERED;
  if (m_clickThrough) next |= WS_EX_TRANSPARENT;
  if (next != exStyle) SetWindowLongPtrW(Handle(), GWL_EXSTYLE, next);
  if (m_transparent)
    SetLayeredWindowAttributes(Handle(), Paint(m_keyColor), 0, LWA_COLORKEY);
  else if (m_clickThrough)
    SetLayeredWindowAttributes(Handle(), 0, 255, LWA_ALPHA);
}

void CaptionWindow::SetImage(GdiImage image) { m_image = std::move(image); }

void CaptionWindow::Present(std::int32_t x, std::int32_t y) {
  if (m_image.Empty()) return;
  // Filled with the key colour, these strips are not shown while transparency is on.
  for (const UncoveredArea::Rect& strip :
       m_uncovered.Present(m_clientSize.cx, m_clientSize.cy, x, y, m_image.Width(),
                           m_image.Height())) {
    const RECT rect{strip.x, strip.y, strip.x + strip.width, strip.y + strip.height};
    FillRect(m_dc, &rect, m_background.Get());
  }
  BitBlt(m_dc, x, y, m_image.Width(), m_image.Height(), m_image.Dc(), 0, 0, SRCCOPY);
}

RECT CaptionWindow::Geometry() const {
  RECT rect{};
  // A minimized window stands, for the system, at its parking place far off the screen;
  // where it stands for the user is where it comes back to (for a tool window the
  // placement is in screen coordinates).
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (IsIconic(Handle()) && GetWindowPlacement(Handle(), &placement))
    return placement.rcNormalPosition;
  GetWindowRect(Handle(), &rect);
  return rect;
}

void CaptionWindow::SetGeometry(int x, int y, int width, int height) {
  SetWindowPos(Handle(), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CaptionWindow::HitTest(std::int32_t x, std::int32_t y, std::int32_t outerWidth,
                               std::int32_t outerHeight) const {
  return WMNCHitTest(x, y, outerWidth, outerHeight, false);
}

LRESULT CaptionWindow::OnNcHitTest(LPARAM lParam) const {
  // Where the system still asks (another window of the same thread), the point belongs to
  // what lies beneath.
  if (m_clickThrough) return HTTRANSPARENT;
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(Handle(), &point);
  const RECT outer = Geometry();
  return HitTest(point.x, point.y, outer.right - outer.left, outer.bottom - outer.top);
}

LRESULT CaptionWindow::OnEraseBackground(WPARAM wParam) const {
  RECT client;
  GetClientRect(Handle(), &client);
  FillRect(reinterpret_cast<HDC>(wParam), &client, m_background.Get());
  return 1;
}

}  // namespace zentaline
