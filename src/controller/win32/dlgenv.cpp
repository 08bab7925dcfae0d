#include "dlgenv.h"

#include <commdlg.h>

#include <iterator>
#include <stdexcept>
#include <vector>

#include "application_win32.h"
#include "dialog_layout.h"
#include "resource.h"
#include "face_name.h"
#include "text.h"
#include "wide_text_win32.h"

namespace zentaline::controller {
namespace {

// The dialog's layout at 96 dpi; the controls of a group box are placed in the dialog,
// at the group's origin plus their place in the group.
constexpr int kClientWidth = 591;
constexpr int kClientHeight = 95;
constexpr ControlPlace kPlaces[] = {
    {IDC_GB_BACKCOLOR, 8, 8, 153, 49},
    {IDC_PN_BACKCOLORREVIEW, 8 + 12, 8 + 16, 49, 21},
    {IDC_BT_BACKCOLORCHANGE, 8 + 74, 8 + 14, 67, 25},
    {IDC_GB_FONTSELECT, 168, 8, 417, 49},
    {IDC_LB_FONTNAME, 168 + 8, 8 + 20, 0, 0},
    {IDC_ED_FONTNAME, 168 + 68, 8 + 16, 101, 20},
    {IDC_LB_FONTSIZE, 168 + 180, 8 + 20, 0, 0},
    {IDC_ED_FONTSIZE, 168 + 220, 8 + 16, 33, 20},
    {IDC_LB_FONTCOLOR, 168 + 264, 8 + 20, 0, 0},
    {IDC_PN_FONTCOLORREVIEW, 168 + 284, 8 + 16, 49, 21},
    {IDC_BT_FONTCHANGE, 168 + 338, 8 + 13, 67, 25},
    {IDC_CK_TRANSPARENT, 8, 68, 116, 17},
    {IDC_CK_STAYONTOP, 148, 68, 125, 17},
    {IDOK, 347, 64, 75, 25},
    {IDCANCEL, 427, 64, 75, 25},
    {IDC_BT_SAVE, 508, 64, 75, 25},
};

std::wstring Caption(int n) {
  return platform::WideFromBytes("ウィンドウ(") + std::to_wstring(n) + platform::WideFromBytes(")の設定");
}

int CALLBACK AddFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM families) {
  // Faces for vertical writing ("@...") are not offered: captions run horizontally.
  auto* names = reinterpret_cast<std::vector<std::wstring>*>(families);
  if (font->lfFaceName[0] != L'@') names->push_back(font->lfFaceName);
  return 1;
}

// The name under which the system's font chooser lists `face`, which it opens on only by
// that name (else on its first face at its smallest size): the face itself, in the list's
// spelling, when it is a listed family; else the family the font mapper draws it with,
// as for a face listed under its other name (IPAPGothic as "IPA Pゴシック") or for a face
// the system lacks; else the face as given.
std::wstring ListedFace(HWND window, const std::wstring& face) {
  const HDC dc = GetDC(window);
  std::vector<std::wstring> families;
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &all, &AddFamily, reinterpret_cast<LPARAM>(&families), 0);
  const auto listed = [&](const std::wstring& name) -> const std::wstring* {
    for (const std::wstring& family : families)
      if (_wcsicmp(family.c_str(), name.c_str()) == 0) return &family;
    return nullptr;
  };
  std::wstring result = face;
  if (const std::wstring* family = listed(face)) {
    result = *family;
  } else {
    LOGFONTW request{};
    request.lfCharSet = DEFAULT_CHARSET;
    face.copy(request.lfFaceName, std::size(request.lfFaceName) - 1);
    const HFONT font = CreateFontIndirectW(&request);
    const HGDIOBJ previous = SelectObject(dc, font);
    if (const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr); size > 0) {
      std::vector<char> buffer(size);
      auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
      if (GetOutlineTextMetricsW(dc, size, metrics) == size) {
        const std::size_t offset = reinterpret_cast<std::size_t>(metrics->otmpFamilyName);
        const std::wstring drawnBy(reinterpret_cast<const wchar_t*>(buffer.data() + offset));
        if (const std::wstring* family = listed(drawnBy)) result = *family;
      }
    }
    SelectObject(dc, previous);
    DeleteObject(font);
  }
  ReleaseDC(window, dc);
  return result;
}

int PixelsPerInchY(HWND window) {
  const HDC dc = GetDC(window);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(window, dc);
  return dpi;
}

// The program's icon in the title bar, where a dialog shows the system's generic one. The
// pictures are shared ones of the module: the system frees them, not the dialog.
void ShowProgramIcon(HWND dialog) {
  const auto load = [](int metricX, int metricY) {
    return reinterpret_cast<LPARAM>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ZENTALINE),
                                               IMAGE_ICON, GetSystemMetrics(metricX),
                                               GetSystemMetrics(metricY), LR_SHARED));
  };
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, load(SM_CXSMICON, SM_CYSMICON));
  SendMessageW(dialog, WM_SETICON, ICON_BIG, load(SM_CXICON, SM_CYICON));
}

}  // namespace

TFM_DlgEnv::TFM_DlgEnv(int windowNo, IniFile& iniFile, WatcherControl& watcher, TFM_DlgEnv*& self)
    : m_self(self),
      m_windowNo(windowNo),
      m_sectionName(settings::WindowSection(std::to_string(windowNo))),
      m_iniFile(iniFile),
      m_watcher(watcher) {
  m_self = this;
  if (!CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_DLGENV), nullptr, &DialogProc,
                          reinterpret_cast<LPARAM>(this))) {
    m_self = nullptr;
    throw std::runtime_error("CreateDialogParamW failed (error " + std::to_string(GetLastError()) + ")");
  }
}

TFM_DlgEnv::~TFM_DlgEnv() { m_self = nullptr; }

INT_PTR CALLBACK TFM_DlgEnv::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TFM_DlgEnv*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<TFM_DlgEnv*>(lParam);
    self->m_dialog = dialog;
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  }
  if (!self) return FALSE;
  INT_PTR result = FALSE;
  // No exception crosses the system's frames: the handler ends, the error box shows it,
  // and the program runs on.
  try {
    result = self->Handle(message, wParam, lParam);
  } catch (...) {
    platform::ShowCurrentException();
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    delete self;
  }
  return result;
}

INT_PTR TFM_DlgEnv::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextW(m_dialog, Caption(m_windowNo).c_str());
      ShowProgramIcon(m_dialog);
      PlaceDialog(m_dialog, kClientWidth, kClientHeight, kPlaces);
      ShowLook();
      return TRUE;  // the system gives the focus to the first control
    case WM_SHOWWINDOW:
      // A show for another reason (the owner coming back from being minimised) is not an
      // opening.
      if (wParam && lParam == 0) FormShow();
      return FALSE;
    case WM_DRAWITEM:
      DrawColorReview(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_BT_BACKCOLORCHANGE:
          BT_BackColorChangeClick();
          return TRUE;
        case IDC_BT_FONTCHANGE:
          BT_FontChangeClick();
          return TRUE;
        case IDC_BT_SAVE:
          BT_SaveClick();
          return TRUE;
        case IDOK:
          BT_OkClick();
          return TRUE;
        case IDCANCEL:  // the cancel button, Esc and the frame's close box
          BT_CancelClick();
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

void TFM_DlgEnv::FormShow() { LoadWindowSettings(m_windowNo); }

void TFM_DlgEnv::LoadWindowSettings(int n) {
  m_windowNo = n;
  m_sectionName = settings::WindowSection(std::to_string(n));
  SetWindowTextW(m_dialog, Caption(n).c_str());
  const LoadedWindowLook loaded = LoadWindowLook(m_iniFile, m_sectionName);
  m_loadedLook = loaded.look;
  m_look = loaded.look;
  m_faceChosen = false;
  ShowLook();
  CheckDlgButton(m_dialog, IDC_CK_TRANSPARENT, m_look.transparent ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_dialog, IDC_CK_STAYONTOP, m_look.stayOnTop ? BST_CHECKED : BST_UNCHECKED);
  // Every value is shown before the box opens; nothing of the dialog is touched while and
  // after it runs (it may be gone when it returns). One box lists every problem of the load.
  if (!loaded.errors.empty()) platform::ShowError(ErrorBoxText(loaded.errors));
}

void TFM_DlgEnv::ShowLook() {
  SetDlgItemTextW(m_dialog, IDC_ED_FONTNAME, platform::WideFromBytes(m_look.font.name).c_str());
  SetDlgItemTextW(m_dialog, IDC_ED_FONTSIZE, std::to_wstring(m_look.font.size).c_str());
  InvalidateRect(GetDlgItem(m_dialog, IDC_PN_BACKCOLORREVIEW), nullptr, TRUE);
  InvalidateRect(GetDlgItem(m_dialog, IDC_PN_FONTCOLORREVIEW), nullptr, TRUE);
}

void TFM_DlgEnv::DrawColorReview(const DRAWITEMSTRUCT& item) const {
  const std::uint32_t color =
      item.CtlID == IDC_PN_BACKCOLORREVIEW ? m_look.backColor : m_look.font.color;
  RECT rect = item.rcItem;
  // A lowered outer and a raised inner bevel around the colour; the high byte of a
  // stored colour is not painted.
  DrawEdge(item.hDC, &rect, EDGE_ETCHED, BF_RECT | BF_ADJUST);
  const HBRUSH brush = CreateSolidBrush(color & 0x00ffffff);
  FillRect(item.hDC, &rect, brush);
  DeleteObject(brush);
}

void TFM_DlgEnv::ShowInFront() {
  if (IsIconic(m_dialog)) ShowWindow(m_dialog, SW_RESTORE);
  ShowWindow(m_dialog, SW_SHOW);
  SetForegroundWindow(m_dialog);
}

void TFM_DlgEnv::BT_BackColorChangeClick() {
  CHOOSECOLORW chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = m_dialog;
  // It opens at the colour shown.
  chooser.rgbResult = m_look.backColor & 0x00ffffff;
  chooser.lpCustColors = m_customColors;
  chooser.Flags = CC_RGBINIT | CC_ANYCOLOR;
  // The same colour keeps the value as loaded, high byte and all.
  if (!ChooseColorW(&chooser) || chooser.rgbResult == (m_look.backColor & 0x00ffffff)) return;
  m_look.backColor = chooser.rgbResult;
  InvalidateRect(GetDlgItem(m_dialog, IDC_PN_BACKCOLORREVIEW), nullptr, TRUE);
}

void TFM_DlgEnv::BT_FontChangeClick() {
  FontSpec& font = m_look.font;
  const std::wstring face = ListedFace(m_dialog, platform::WideFromBytes(font.name));
  // What the chooser opens on, as it returns it when the user changes nothing.
  const FontSpec opened{platform::Utf8FromWide(face), font.size, font.color & 0x00ffffff, font.style};
  LOGFONTW logFont{};
  logFont.lfHeight = -MulDiv(font.size, PixelsPerInchY(m_dialog), 72);
  logFont.lfWeight = (font.style & kFontBold) ? FW_BOLD : FW_NORMAL;
  logFont.lfItalic = (font.style & kFontItalic) ? TRUE : FALSE;
  logFont.lfUnderline = (font.style & kFontUnderline) ? TRUE : FALSE;
  logFont.lfStrikeOut = (font.style & kFontStrikeout) ? TRUE : FALSE;
  logFont.lfCharSet = DEFAULT_CHARSET;
  face.copy(logFont.lfFaceName, std::size(logFont.lfFaceName) - 1);

  // The system's own chooser: face, style and size, and with CF_EFFECTS the colour,
  // underline and strikeout. Faces for vertical writing ("@...") are left out: captions
  // run horizontally.
  CHOOSEFONTW chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = m_dialog;
  chooser.lpLogFont = &logFont;
  chooser.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS;
  chooser.rgbColors = opened.color;
  if (!ChooseFontW(&chooser)) return;

  const auto style = static_cast<std::uint8_t>(
      (logFont.lfWeight >= FW_BOLD ? kFontBold : 0) | (logFont.lfItalic ? kFontItalic : 0) |
      (logFont.lfUnderline ? kFontUnderline : 0) | (logFont.lfStrikeOut ? kFontStrikeout : 0));
  const FontSpec returned{platform::Utf8FromWide(logFont.lfFaceName), (chooser.iPointSize + 5) / 10, chooser.rgbColors, style};
  // What the user left alone stays as the file has it: the face's spelling and bytes, the
  // colour's high byte.
  const FontSpec confirmed = ConfirmedFont(font, opened, returned);
  if (confirmed.name != font.name) m_faceChosen = true;
  font = confirmed;
  ShowLook();
}

void TFM_DlgEnv::BT_SaveClick() {
  if (m_faceChosen) {
    m_look.font.name = FaceNameBytes(m_look.font.name, m_iniFile.ReadText().value_or(""));
    m_faceChosen = false;
  }
  m_look.transparent = IsDlgButtonChecked(m_dialog, IDC_CK_TRANSPARENT) == BST_CHECKED;
  m_look.stayOnTop = IsDlgButtonChecked(m_dialog, IDC_CK_STAYONTOP) == BST_CHECKED;
  ApplyWindowLook(m_iniFile, m_sectionName, m_look, m_loadedLook, m_watcher);
}

void TFM_DlgEnv::BT_OkClick() {
  BT_SaveClick();
  DestroyWindow(m_dialog);
}

void TFM_DlgEnv::BT_CancelClick() { DestroyWindow(m_dialog); }

void OpenSettingsDialog(TFM_DlgEnv*& dialog, int n, IniFile& iniFile, WatcherControl& watcher) {
  if (dialog) {
    dialog->LoadWindowSettings(n);
  } else {
    new TFM_DlgEnv(n, iniFile, watcher, dialog);
  }
  // A dialog freed while an error box of its load ran is not shown again.
  if (dialog) dialog->ShowInFront();
}

}  // namespace zentaline::controller
