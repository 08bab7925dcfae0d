#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace zentaline::controller {

// The about box: a fixed-size modal dialog naming the product, its version and maker.
class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);

 private:
  QFrame* Panel1;
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* Copyright;
  QLabel* Comments;
  QPushButton* OKButton;
};

}  // namespace zentaline::controller
