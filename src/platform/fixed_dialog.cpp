#include "fixed_dialog.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace zentaline::platform {
namespace {

class UnminimizeFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange) {
      auto* dialog = static_cast<QWidget*>(watched);
      // After the state change has been handled, not inside it.
      if (dialog->isMinimized()) QTimer::singleShot(0, dialog, [dialog] { ShowInFront(dialog); });
    }
    return false;
  }
};

}  // namespace

void KeepUnminimized(QWidget* dialog) { dialog->installEventFilter(new UnminimizeFilter(dialog)); }

void KeepAboveCaptions(QWidget* dialog) { dialog->setWindowFlag(Qt::WindowStaysOnTopHint); }

void ShowInFront(QWidget* dialog) {
  dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

}  // namespace zentaline::platform
