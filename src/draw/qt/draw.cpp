// Entry point of the caption window program: `draw <window number>`.

#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "application.h"
#include "caption_widget.h"
#include "termination_signals.h"
#include "x_display.h"

namespace {

const QString kTitle = QStringLiteral("Zentaline Draw");

}  // namespace

int main(int argc, char** argv) {
  // X11 only (through XWayland on a Wayland desktop); settings are device pixels, so none
  // of Qt's scaling applies, whatever a desktop puts into the environment.
  setenv("QT_QPA_PLATFORM", "xcb", 0);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  for (const char* scale : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                            "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_DEVICE_PIXEL_RATIO"})
    unsetenv(scale);

  if (zentaline::platform::UsesXcbPlatform()) {
    if (const std::string problem = zentaline::platform::XDisplayProblem(); !problem.empty()) {
      std::fprintf(stderr, "draw: %s\n", problem.c_str());
      return 1;
    }
  }

  // Taken before Qt removes the arguments it knows ("-style", ...) from argv.
  const std::string windowNumber = argc > 1 ? argv[1] : "";

  zentaline::platform::Application application(argc, argv, kTitle);
  application.setQuitOnLastWindowClosed(false);

  if (windowNumber.empty()) {
    QMessageBox box(QMessageBox::NoIcon, kTitle,
                    QStringLiteral("このアプリケーションは単独で動作させる事はできません。"),
                    QMessageBox::Ok);
    box.exec();
    return 1;
  }

  std::unique_ptr<zentaline::CaptionWidget> form;
  try {
    form = std::make_unique<zentaline::CaptionWidget>(windowNumber);
    zentaline::CaptionWidget* window = form.get();
    zentaline::platform::RouteTerminationSignals([window](int) { window->close(); });
    if (!window->Finished()) window->show();
  } catch (...) {
    zentaline::platform::ShowCurrentException(kTitle);
    return 0;
  }
  // Closed already, while a message box of the start-up was open.
  if (form->Finished()) return 0;
  application.exec();
  return 0;
}
