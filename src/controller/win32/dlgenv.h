#pragma once

#include <windows.h>

#include <string>

#include "ini_file.h"
#include "settings_watcher.h"
#include "window_look.h"

namespace zentaline::controller {

// The settings dialog of one caption window, from the dialog resource IDD_DLGENV:
// background colour, font (face, size, colour, style), transparency and stay-on-top. It
// is modeless and frees itself when its window is destroyed, clearing the pointer that
// names it. It reads and writes the controller's own settings file; its apply writes the
// look keys the user changed since the load (see ApplyWindowLook). Apply errors leave the
// handler as exceptions, which the dialog procedure shows in the error box.
class TFM_DlgEnv {
 public:
  // Creates the dialog, hidden, for window `windowNo`; `self` is set to it and cleared
  // when it is freed.
  TFM_DlgEnv(int windowNo, IniFile& iniFile, WatcherControl& watcher, TFM_DlgEnv*& self);
  TFM_DlgEnv(const TFM_DlgEnv&) = delete;
  TFM_DlgEnv& operator=(const TFM_DlgEnv&) = delete;

  HWND Handle() const { return m_dialog; }
  int WindowNo() const { return m_windowNo; }

  // Takes window `n` and shows the values of its section; a malformed colour shows its
  // default, and then its error in a box of its own (one box per malformed value).
  void LoadWindowSettings(int n);

  // Shows the dialog (restored when it was minimised) in front; its first show loads
  // the window's settings.
  void ShowInFront();

  void BT_BackColorChangeClick();
  void BT_FontChangeClick();
  void BT_SaveClick();
  void BT_OkClick();
  void BT_CancelClick();

 private:
  ~TFM_DlgEnv();

  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void FormShow();
  void ShowLook();
  void DrawColorReview(const DRAWITEMSTRUCT& item) const;

  HWND m_dialog = nullptr;
  TFM_DlgEnv*& m_self;
  int m_windowNo;
  std::string m_sectionName;
  IniFile& m_iniFile;
  WatcherControl& m_watcher;
  // The look being edited, and the look as the last load read it or the last apply
  // wrote it.
  WindowLook m_look;
  WindowLook m_loadedLook;
  // The face was chosen in the font chooser since the load (m_look holds it as UTF-8):
  // an apply writes it in the file's own encoding. A loaded face is written back as the
  // bytes it was read as.
  bool m_faceChosen = false;
  COLORREF m_customColors[16] = {};
};

// The click handler of a window's tray-menu entry: reloads the open dialog for window n,
// or creates it; then shows it in front.
void OpenSettingsDialog(TFM_DlgEnv*& dialog, int n, IniFile& iniFile, WatcherControl& watcher);

}  // namespace zentaline::controller
