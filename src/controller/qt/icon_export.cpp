// Build tool: writes the tray's icon as PNG files of the hicolor theme,
// DIR/<size>x<size>/apps/zentaline.png, so that the menu entry shows the same picture.

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

#include "app_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: icon_export DIR\n", stderr);
    return 2;
  }
  QGuiApplication application(argc, argv);
  const QIcon icon = zentaline::controller::ProgramIcon();
  for (const QSize& size : icon.availableSizes()) {
    const QString dir = QStringLiteral("%1/%2x%3/apps").arg(argv[1]).arg(size.width()).arg(size.height());
    if (!QDir().mkpath(dir) || !icon.pixmap(size).save(dir + QStringLiteral("/zentaline.png"))) {
      std::fprintf(stderr, "icon_export: cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  return 0;
}
