#include "dlgenv.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <qdrawutil.h>

#include "application.h"
#include "face_encoding.h"
#include "fixed_dialog.h"
#include "font_substitution.h"
#include "settings.h"
#include "text.h"
#include "text_decode.h"
#include "value_parse.h"
#include "window_look.h"

namespace zentaline::controller {

namespace {

namespace keys = settings::window;

constexpr int kClientWidth = 591;
constexpr int kClientHeight = 95;

QString Caption(int n) {
  return QStringLiteral("ウィンドウ(") + QString::number(n) + QStringLiteral(")の設定");
}

// A key's default colour as the value it stands for.
std::uint32_t DefaultColor(const settings::ColorKey& key) {
  return static_cast<std::uint32_t>(ParseInteger("0x" + std::string(key.def)).value_or(0));
}

// Names a control after its field and puts it at its place in its parent.
template <class Control>
Control* Place(Control* control, const char* name, QRect place) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(place);
  return control;
}

QLabel* Label(const char* caption, QWidget* parent, QPoint place) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->move(place);
  label->adjustSize();
  return label;
}

// A read-only edit on the dialog's own background, as a greyed field.
QLineEdit* GreyedEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setReadOnly(true);
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  edit->setPalette(palette);
  return edit;
}

}  // namespace

ColorReview::ColorReview(QWidget* parent) : QFrame(parent) { setFocusPolicy(Qt::NoFocus); }

void ColorReview::SetColor(std::uint32_t colorValue) {
  m_color = PaintColor(colorValue);
  update();
}

void ColorReview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QBrush fill(m_color);
  qDrawShadePanel(&painter, rect(), palette(), true, 1);
  qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), false, 1, &fill);
}

TFM_DlgEnv::TFM_DlgEnv(int windowNo, IniFile& iniFile, WatcherControl& watcher,
                       QWidget* parent)
    : QDialog(parent, platform::kFixedDialogFlags),
      m_windowNo(windowNo),
      m_sectionName(settings::WindowSection(std::to_string(windowNo))),
      m_iniFile(iniFile),
      m_watcher(watcher),
      m_backColor(DefaultColor(keys::backcolor)),
      m_editFont{std::string(keys::fontname.def), keys::fontsize.def,
                 DefaultColor(keys::fontcolor), 0} {
  setAttribute(Qt::WA_DeleteOnClose);
  // The controller lives in the tray: closing its last dialog must not end it.
  setAttribute(Qt::WA_QuitOnClose, false);
  platform::KeepUnminimized(this);
  setWindowTitle(Caption(windowNo));
  platform::InstallFontSubstitutions();
  QFont uiFont(QStringLiteral("MS UI Gothic"));
  uiFont.setPixelSize(12);
  setFont(uiFont);
  setFixedSize(kClientWidth, kClientHeight);

  // Created in focus order, so that the chain below only confirms it. Each control is
  // named after its field (tests and accessibility tools find it by that name).
  GB_BackColor = Place(new QGroupBox(QStringLiteral("背景色"), this), "GB_BackColor",
                       {8, 8, 153, 49});
  PN_BackColorReview = Place(new ColorReview(GB_BackColor), "PN_BackColorReview",
                             {12, 16, 49, 21});
  BT_BackColorChange = Place(new QPushButton(QStringLiteral("変更"), GB_BackColor),
                             "BT_BackColorChange", {74, 14, 67, 25});

  GB_FontSelect = Place(new QGroupBox(QStringLiteral("フォント"), this), "GB_FontSelect",
                        {168, 8, 417, 49});
  Label("フォント名", GB_FontSelect, {8, 20});
  ED_FontName = Place(GreyedEdit(GB_FontSelect), "ED_FontName", {68, 16, 101, 20});
  Label("サイズ", GB_FontSelect, {180, 20});
  ED_FontSize = Place(GreyedEdit(GB_FontSelect), "ED_FontSize", {220, 16, 33, 20});
  Label("色", GB_FontSelect, {264, 20});
  PN_FontColorReview = Place(new ColorReview(GB_FontSelect), "PN_FontColorReview",
                             {284, 16, 49, 21});
  BT_FontChange = Place(new QPushButton(QStringLiteral("変更"), GB_FontSelect), "BT_FontChange",
                        {338, 13, 67, 25});

  BT_Ok = Place(new QPushButton(QStringLiteral("OK"), this), "BT_Ok", {347, 64, 75, 25});
  BT_Cancel =
      Place(new QPushButton(QStringLiteral("キャンセル"), this), "BT_Cancel", {427, 64, 75, 25});
  BT_Save = Place(new QPushButton(QStringLiteral("適用"), this), "BT_Save", {508, 64, 75, 25});
  CK_TransParent = Place(new QCheckBox(QStringLiteral("背景を透明にする"), this),
                         "CK_TransParent", {8, 68, 116, 17});
  CK_StayOnTop = Place(new QCheckBox(QStringLiteral("常に最前面に表示"), this), "CK_StayOnTop",
                       {148, 68, 125, 17});

  QWidget* const focusOrder[] = {BT_BackColorChange, ED_FontName, ED_FontSize, BT_FontChange,
                                 BT_Ok, BT_Cancel, BT_Save, CK_TransParent, CK_StayOnTop};
  for (std::size_t i = 1; i < std::size(focusOrder); ++i) {
    setTabOrder(focusOrder[i - 1], focusOrder[i]);
  }
  BT_BackColorChange->setFocus();
  // Enter presses OK wherever the focus is but on another button; Esc rejects (cancels).
  BT_Ok->setDefault(true);

  connect(BT_BackColorChange, &QPushButton::clicked, this, &TFM_DlgEnv::BT_BackColorChangeClick);
  connect(BT_FontChange, &QPushButton::clicked, this, &TFM_DlgEnv::BT_FontChangeClick);
  connect(BT_Save, &QPushButton::clicked, this, &TFM_DlgEnv::BT_SaveClick);
  connect(BT_Ok, &QPushButton::clicked, this, &TFM_DlgEnv::BT_OkClick);
  connect(BT_Cancel, &QPushButton::clicked, this, &TFM_DlgEnv::BT_CancelClick);

  PN_BackColorReview->SetColor(m_backColor);
  PN_FontColorReview->SetColor(m_editFont.color);
  ShowFontName();
  ShowFontSize();

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->geometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));
  }
}

void TFM_DlgEnv::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show is the window coming back from being iconified, not an opening.
  if (!event->spontaneous()) LoadWindowSettings(m_windowNo);
}

void TFM_DlgEnv::LoadWindowSettings(int n) {
  m_windowNo = n;
  m_sectionName = settings::WindowSection(std::to_string(n));
  setWindowTitle(Caption(n));

  const LoadedWindowLook loaded = LoadWindowLook(m_iniFile, m_sectionName);
  m_loadedLook = loaded.look;
  m_backColor = loaded.look.backColor;
  m_editFont = loaded.look.font;
  m_faceChosen = false;
  PN_BackColorReview->SetColor(m_backColor);
  ShowFontName();
  ShowFontSize();
  PN_FontColorReview->SetColor(m_editFont.color);
  CK_TransParent->setChecked(loaded.look.transparent);
  CK_StayOnTop->setChecked(loaded.look.stayOnTop);
  // Every value is shown before the box opens; nothing of the dialog is touched while and
  // after it runs. One box lists every problem of the load.
  if (!loaded.errors.empty())
    platform::ShowError(platform::ApplicationTitle(), ErrorBoxText(loaded.errors));
}

void TFM_DlgEnv::ShowFontName() { ED_FontName->setText(platform::DecodeText(m_editFont.name)); }

void TFM_DlgEnv::ShowFontSize() { ED_FontSize->setText(QString::number(m_editFont.size)); }

void TFM_DlgEnv::BT_BackColorChangeClick() {
  // The chooser is a child: should this dialog be freed while the chooser runs, the
  // chooser goes with it and nothing below touches either. It opens at the colour shown.
  QPointer<QColorDialog> chooser = new QColorDialog(PaintColor(m_backColor), this);
  chooser->setWindowTitle(QStringLiteral("色の設定"));
  platform::KeepUnminimized(chooser);
  platform::KeepAboveCaptions(chooser);
  const int result = chooser->exec();
  if (!chooser) return;
  const QColor chosen = chooser->selectedColor();
  delete chooser;
  if (result != QDialog::Accepted) return;
  // The same colour keeps the value as loaded, high byte and all.
  if (ColorValueOf(chosen) == (m_backColor & 0x00ffffff)) return;
  m_backColor = ColorValueOf(chosen);
  PN_BackColorReview->SetColor(m_backColor);
}

void TFM_DlgEnv::BT_FontChangeClick() {
  QPointer<FontChooser> chooser = new FontChooser(m_editFont, this);
  const int result = chooser->exec();
  if (!chooser) return;
  const FontSpec chosen = chooser->Chosen();
  delete chooser;
  if (result != QDialog::Accepted) return;
  if (chosen.name != m_editFont.name) m_faceChosen = true;
  m_editFont = chosen;
  ShowFontName();
  ShowFontSize();
  PN_FontColorReview->SetColor(m_editFont.color);
}

void TFM_DlgEnv::BT_SaveClick() {
  if (m_faceChosen) {
    m_editFont.name =
        FaceNameBytes(platform::DecodeText(m_editFont.name), m_iniFile.ReadText().value_or(""));
    m_faceChosen = false;
  }
  ApplyWindowLook(m_iniFile, m_sectionName,
                  {m_backColor, m_editFont, CK_TransParent->isChecked(), CK_StayOnTop->isChecked()},
                  m_loadedLook, m_watcher);
}

void TFM_DlgEnv::BT_OkClick() {
  BT_SaveClick();
  accept();
}

void TFM_DlgEnv::BT_CancelClick() { reject(); }

void OpenSettingsDialog(QPointer<TFM_DlgEnv>& dialog, int n, IniFile& iniFile,
                        WatcherControl& watcher) {
  if (dialog) {
    dialog->LoadWindowSettings(n);
  } else {
    dialog = new TFM_DlgEnv(n, iniFile, watcher);
  }
  // A dialog freed while an error box of its load ran is not shown again.
  if (dialog) platform::ShowInFront(dialog);
}

}  // namespace zentaline::controller
