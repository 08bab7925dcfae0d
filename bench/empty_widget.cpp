// The yardstick of the caption window's memory: a Qt Widgets program showing one empty
// widget, and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget widget;
  widget.setWindowTitle(QStringLiteral("Zentaline empty widget"));
  widget.resize(290, 20);
  widget.show();
  return application.exec();
}
