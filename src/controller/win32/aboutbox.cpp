#include "aboutbox.h"

#include "dialog_layout.h"
#include "resource.h"

namespace zentaline::controller {
namespace {

// The layout at 96 dpi; the items of Panel1 at the panel's origin plus their place in it.
constexpr int kClientWidth = 298;
constexpr int kClientHeight = 189;
constexpr ControlPlace kPlaces[] = {
    {IDC_PANEL1, 8, 8, 281, 133},
    {IDC_PROGRAMICON, 8 + 8, 8 + 8, 33, 33},
    {IDC_PRODUCTNAME, 8 + 88, 8 + 16, 0, 0},
    {IDC_VERSION, 8 + 88, 8 + 40, 0, 0},
    {IDC_COPYRIGHT, 8 + 8, 8 + 80, 0, 0},
    {IDC_COMMENTS, 8 + 8, 8 + 104, 265, 20},
    {IDOK, 111, 152, 75, 25},
};

}  // namespace

void TAboutBox::ShowModal(HWND owner) {
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, &DialogProc, 0);
}

INT_PTR CALLBACK TAboutBox::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      PlaceDialog(dialog, kClientWidth, kClientHeight, kPlaces);
      // The icon is stretched to its place from its largest picture.
      const auto icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ZENTALINE),
                                                      IMAGE_ICON, 48, 48, LR_SHARED));
      if (icon) SendDlgItemMessageW(dialog, IDC_PROGRAMICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
  }
  return FALSE;
}

}  // namespace zentaline::controller
