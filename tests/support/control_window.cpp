// control_window: a plain Qt Widgets window that reports the control messages it receives.
//
//   control_window [--frameless] TITLE
//
// Shows a normal (framed) 320x120 window titled TITLE, or one without frame, prints "ready"
// once its control message receiver is installed, then "code N" per control message,
// flushed at once. It ends with status 0 when its window is closed.
#include "control_message_x11.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool frameless = argc == 3 && std::strcmp(argv[1], "--frameless") == 0;
  if (!frameless && (argc != 2 || std::strncmp(argv[1], "--", 2) == 0)) {
    std::fprintf(stderr, "usage: control_window [--frameless] TITLE\n");
    return 2;
  }
  QWidget window;
  if (frameless) window.setWindowFlag(Qt::FramelessWindowHint);
  window.setWindowTitle(QString::fromUtf8(argv[argc - 1]));
  window.resize(320, 120);
  zentaline::platform::ControlMessageReceiver receiver([](zentaline::KeyedCode received) {
    std::printf("code %d\n", static_cast<int>(received.code));
    std::fflush(stdout);
  });
  window.show();
  QTimer::singleShot(0, [] {
    std::printf("ready\n");
    std::fflush(stdout);
  });
  return app.exec();
}
