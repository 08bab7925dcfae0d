#include "app_icon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zentaline::controller {
namespace {

QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 64.0, size / 64.0);

  QPainterPath tile;
  tile.addRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
  painter.fillPath(tile, QColor(0x20, 0x40, 0xc0));
  painter.setClipPath(tile);
  painter.fillRect(QRectF(0, 20, 64, 24), QColor(0xe0, 0xc0, 0x20));
  // Dashes leaving the band to the left, as scrolled text does.
  painter.fillRect(QRectF(6, 28, 8, 3), QColor(0x20, 0x40, 0xc0));
  painter.fillRect(QRectF(6, 34, 12, 3), QColor(0x20, 0x40, 0xc0));

  QFont font;
  font.setPixelSize(30);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(0x10, 0x20, 0x60));
  painter.drawText(QRectF(18, 16, 40, 32), Qt::AlignCenter, QStringLiteral("Z"));
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(DrawIcon(size));
  return icon;
}

QIcon MenuEntryIcon() {
  QIcon icon = ProgramIcon();
  for (int size : {128, 256}) icon.addPixmap(DrawIcon(size));
  return icon;
}

}  // namespace zentaline::controller
