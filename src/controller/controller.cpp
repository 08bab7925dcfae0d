// The tray program: starts the caption windows and steers them.
#include <QByteArray>
#include <QCoreApplication>

#include "app_icon.h"
#include "application.h"
#include "child_process_posix.h"
#include "main.h"
#include "termination_signals.h"

int main(int argc, char** argv) {
  // Only X11 is supported; on a Wayland desktop the program runs through XWayland.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // Every started window holds a descriptor while it runs.
  zentaline::platform::RaiseDescriptorLimit();

  zentaline::platform::Application application(argc, argv, QStringLiteral("Zentaline Controller"));
  application.setQuitOnLastWindowClosed(false);
  try {
    application.setWindowIcon(zentaline::controller::ProgramIcon());
    zentaline::controller::TFM_Main main;
    QObject::connect(&main, &zentaline::controller::TFM_Main::Closed, &application,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    main.FormCreate();
    zentaline::platform::RouteTerminationSignals([&main](int) { main.Close(); });
    application.exec();
  } catch (...) {
    zentaline::platform::ShowCurrentException(application.Title());
  }
  return 0;
}
