#pragma once

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <cstdint>
#include <string>

#include "font_chooser.h"
#include "ini_file.h"
#include "settings_watcher.h"
#include "window_look.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace zentaline::controller {

// A small panel painted in one colour, with a raised inner and a lowered outer bevel.
class ColorReview : public QFrame {
  Q_OBJECT

 public:
  explicit ColorReview(QWidget* parent);

  void SetColor(std::uint32_t colorValue);
  QColor Color() const { return m_color; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_color;
};

// The settings dialog of one caption window: background colour, font (face, size, colour,
// style), transparency and stay-on-top. It is modeless and frees itself when closed.
// It reads and writes the controller's own settings file; applying writes the look keys
// the user changed since the load (see ApplyWindowLook), broadcasts the reload-look code
// and has the controller take the file's new stamp as seen, so that the watcher does not
// report the write. Apply errors leave the handler as exceptions (for the application's
// box).
class TFM_DlgEnv : public QDialog {
  Q_OBJECT

 public:
  TFM_DlgEnv(int windowNo, IniFile& iniFile, WatcherControl& watcher,
             QWidget* parent = nullptr);

  int WindowNo() const { return m_windowNo; }

  // Takes window `n` and shows the values of its section; a malformed colour shows its
  // default, and then its error in a box of its own (one box per malformed value).
  void LoadWindowSettings(int n);

  void BT_BackColorChangeClick();
  void BT_FontChangeClick();
  void BT_SaveClick();
  void BT_OkClick();
  void BT_CancelClick();

 protected:
  // FormShow: loads the window's settings each time the dialog becomes visible.
  void showEvent(QShowEvent* event) override;

 private:
  void ShowFontName();
  void ShowFontSize();

  int m_windowNo;
  std::string m_sectionName;
  IniFile& m_iniFile;
  WatcherControl& m_watcher;
  // The look as the last load read it, or as the last apply wrote it.
  WindowLook m_loadedLook;
  std::uint32_t m_backColor;
  // The font chooser's font: as loaded or as last confirmed in the chooser.
  FontSpec m_editFont;
  // The face was chosen in the font chooser since the load: an apply writes it in the
  // file's own encoding. A loaded face is written back as the bytes it was read as.
  bool m_faceChosen = false;

  QGroupBox* GB_BackColor;
  ColorReview* PN_BackColorReview;
  QPushButton* BT_BackColorChange;
  QGroupBox* GB_FontSelect;
  QLineEdit* ED_FontName;
  QLineEdit* ED_FontSize;
  ColorReview* PN_FontColorReview;
  QPushButton* BT_FontChange;
  QCheckBox* CK_TransParent;
  QCheckBox* CK_StayOnTop;
  QPushButton* BT_Ok;
  QPushButton* BT_Cancel;
  QPushButton* BT_Save;
};

// The click handler of a window's tray-menu entry: reloads the open dialog for window n,
// or creates it; then shows it, restored when it was minimised, raised and activated.
void OpenSettingsDialog(QPointer<TFM_DlgEnv>& dialog, int n, IniFile& iniFile,
                        WatcherControl& watcher);

}  // namespace zentaline::controller
