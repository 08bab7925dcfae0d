// Build tool: writes the tray's icon as PNG files of the hicolor theme,
// DIR/<size>x<size>/apps/zentaline.png, so that the menu entry shows the same picture;
// with --ico, as the Windows build's icon file (16, 32 and 48 pixels, 32-bit with alpha).

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "app_icon.h"

namespace {

void PutLe(QByteArray& out, quint32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// One icon entry as Windows stores it: a BITMAPINFOHEADER of twice the height, the
// 32-bit BGRA rows bottom-up, then the 1-bit mask (set where the picture is clear),
// each of its rows padded to 32 bits.
QByteArray DibEntry(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const int size = image.width();
  QByteArray out;
  PutLe(out, 40, 4);
  PutLe(out, size, 4);
  PutLe(out, 2 * size, 4);
  PutLe(out, 1, 2);
  PutLe(out, 32, 2);
  for (int i = 0; i < 6; ++i) PutLe(out, 0, 4);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) PutLe(out, image.pixel(x, y), 4);
  const int maskRow = (size + 31) / 32 * 4;
  for (int y = size - 1; y >= 0; --y) {
    QByteArray row(maskRow, '\0');
    for (int x = 0; x < size; ++x)
      if (qAlpha(image.pixel(x, y)) == 0) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    out.append(row);
  }
  return out;
}

int WriteIco(const QIcon& icon, const char* path) {
  const int sizes[] = {16, 32, 48};
  QByteArray header;
  QByteArray images;
  PutLe(header, 0, 2);
  PutLe(header, 1, 2);
  PutLe(header, std::size(sizes), 2);
  const int dataStart = 6 + 16 * static_cast<int>(std::size(sizes));
  for (int size : sizes) {
    const QByteArray entry = DibEntry(icon.pixmap(size, size).toImage());
    PutLe(header, size, 1);
    PutLe(header, size, 1);
    PutLe(header, 0, 2);  // no palette, reserved
    PutLe(header, 1, 2);
    PutLe(header, 32, 2);
    PutLe(header, entry.size(), 4);
    PutLe(header, dataStart + images.size(), 4);
    images.append(entry);
  }
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::WriteOnly) || file.write(header + images) != header.size() + images.size()) {
    std::fprintf(stderr, "icon_export: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool ico = argc == 3 && std::strcmp(argv[1], "--ico") == 0;
  if (argc != 2 && !ico) {
    std::fputs("usage: icon_export DIR | icon_export --ico FILE\n", stderr);
    return 2;
  }
  QGuiApplication application(argc, argv);
  if (ico) return WriteIco(zentaline::controller::ProgramIcon(), argv[2]);
  const QIcon icon = zentaline::controller::MenuEntryIcon();
  for (const QSize& size : icon.availableSizes()) {
    const QString dir = QStringLiteral("%1/%2x%3/apps").arg(argv[1]).arg(size.width()).arg(size.height());
    if (!QDir().mkpath(dir) || !icon.pixmap(size).save(dir + QStringLiteral("/zentaline.png"))) {
      std::fprintf(stderr, "icon_export: cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  return 0;
}
