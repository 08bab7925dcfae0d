#include "aboutbox.h"

#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app_icon.h"
#include "fixed_dialog.h"

namespace zentaline::controller {
namespace {

QLabel* AddLabel(QWidget* parent, int left, int top, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent, platform::kFixedDialogFlags) {
  platform::KeepUnminimized(this);
  setWindowTitle(QStringLiteral("バージョン情報"));
  setModal(true);
  QFont uiFont(QStringLiteral("Tahoma"));
  uiFont.setPixelSize(11);
  setFont(uiFont);
  setFixedSize(298, 189);

  // A lowered outer bevel with a raised inner one just inside it.
  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setLineWidth(1);
  Panel1->setGeometry(8, 8, 281, 133);
  auto* innerBevel = new QFrame(Panel1);
  innerBevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  innerBevel->setLineWidth(1);
  innerBevel->setGeometry(1, 1, 279, 131);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setGeometry(8, 8, 33, 33);
  ProgramIcon->setScaledContents(true);
  ProgramIcon->setPixmap(controller::ProgramIcon().pixmap(64, 64));

  ProductName = AddLabel(Panel1, 88, 16, QStringLiteral("Zentaline"));
  Version = AddLabel(Panel1, 88, 40, QStringLiteral("バージョン 1.0.0"));
  Copyright = AddLabel(Panel1, 8, 80, QStringLiteral("© 2026 Zentaline 開発チーム"));
  Comments = new QLabel(QStringLiteral("デスクトップを流れる字幕を表示します。"), Panel1);
  Comments->setWordWrap(true);
  Comments->setGeometry(8, 104, 265, 20);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setGeometry(111, 152, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

}  // namespace zentaline::controller
