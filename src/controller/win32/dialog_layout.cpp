#include "dialog_layout.h"

#include <string>

namespace zentaline::controller {
namespace {

// The text extent of a label in its own font.
SIZE TextSize(HWND control) {
  SIZE size{0, 0};
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  const int length = GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
  const HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  GetTextExtentPoint32W(dc, text.c_str(), length, &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
}

}  // namespace

void PlaceDialog(HWND dialog, int clientWidth, int clientHeight,
                 std::span<const ControlPlace> places) {
  const HDC screen = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
  const int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const auto x = [dpiX](int pixels) { return MulDiv(pixels, dpiX, 96); };
  const auto y = [dpiY](int pixels) { return MulDiv(pixels, dpiY, 96); };

  for (const ControlPlace& place : places) {
    const HWND control = GetDlgItem(dialog, place.id);
    if (!control) continue;
    int width = x(place.width);
    int height = y(place.height);
    if (place.width == 0) {
      const SIZE text = TextSize(control);
      width = text.cx;
      height = text.cy;
    }
    SetWindowPos(control, nullptr, x(place.left), y(place.top), width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }

  RECT frame{0, 0, x(clientWidth), y(clientHeight)};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace zentaline::controller
