#include "status_notifier_item.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>
#include <QtEndian>

#include <unistd.h>

#include <cstdio>

#include "program_name.h"
#include "status_notifier_menu.h"

namespace zentaline::controller {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");

// Every size the icon is drawn at; a host scales the nearest one.
StatusIconPixmaps PixmapsOf(const QIcon& icon) {
  StatusIconPixmaps pixmaps;
  for (const QSize& size : icon.availableSizes()) {
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) continue;
    QByteArray argb(static_cast<qsizetype>(image.width()) * image.height() * 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<quint32*>(argb.data());
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) *out++ = qToBigEndian(line[x]);
    }
    pixmaps.append({image.width(), image.height(), argb});
  }
  return pixmaps;
}

}  // namespace

bool StatusNotifierItem::WatcherPresent() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && bus.interface() != nullptr &&
         bus.interface()->isServiceRegistered(kWatcherService).value();
}

StatusNotifierItem::StatusNotifierItem(const QIcon& icon, const QString& title, QMenu& menu)
    : m_title(title),
      m_pixmaps(PixmapsOf(icon)),
      // One item per process: the instance number is always 1.
      m_service(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(::getpid())),
      m_watcherName(kWatcherService, QDBusConnection::sessionBus(),
                    QDBusServiceWatcher::WatchForOwnerChange) {
  qDBusRegisterMetaType<StatusIconPixmap>();
  qDBusRegisterMetaType<StatusIconPixmaps>();
  qDBusRegisterMetaType<StatusToolTip>();
  new StatusNotifierItemAdaptor(this);
  new StatusNotifierMenu(&m_menu, menu);
  connect(&m_watcherName, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& newOwner) {
            if (!newOwner.isEmpty()) emit WatcherStarted();
          });
}

StatusNotifierItem::~StatusNotifierItem() {
  if (!m_exported) return;
  // Giving up the name is what tells the watcher that the item is gone.
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(m_service);
  bus.unregisterObject(kMenuPath);
  bus.unregisterObject(kItemPath);
}

void StatusNotifierItem::Register() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!m_exported) {
    if (!bus.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors) ||
        !bus.registerObject(kMenuPath, &m_menu, QDBusConnection::ExportAdaptors) ||
        !bus.registerService(m_service)) {
      std::fprintf(stderr, "%s: cannot export the tray icon on the session bus: %s\n",
                   platform::ProgramName().c_str(), qPrintable(bus.lastError().message()));
      return;
    }
    m_exported = true;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      kWatcherService, kWatcherPath, kWatcherService, QStringLiteral("RegisterStatusNotifierItem"));
  call << m_service;
  // Asked without waiting: a watcher that is slow to answer must not hold up the tray.
  auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* done) {
    const QDBusPendingReply<> reply = *done;
    if (reply.isError())
      std::fprintf(stderr, "%s: the tray did not take the icon: %s\n",
                   platform::ProgramName().c_str(), qPrintable(reply.error().message()));
    done->deleteLater();
  });
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item)
    : QDBusAbstractAdaptor(item), m_item(item) {}

QString StatusNotifierItemAdaptor::Category() const { return QStringLiteral("ApplicationStatus"); }
QString StatusNotifierItemAdaptor::Id() const { return m_item->Title(); }
QString StatusNotifierItemAdaptor::Title() const { return m_item->Title(); }
QString StatusNotifierItemAdaptor::Status() const { return QStringLiteral("Active"); }
int StatusNotifierItemAdaptor::WindowId() const { return 0; }
bool StatusNotifierItemAdaptor::ItemIsMenu() const { return false; }
// The icon is drawn by the program, not taken from a theme: hosts read the pixmaps.
QString StatusNotifierItemAdaptor::IconName() const { return {}; }
StatusIconPixmaps StatusNotifierItemAdaptor::IconPixmap() const { return m_item->Pixmaps(); }
QString StatusNotifierItemAdaptor::NoIconName() const { return {}; }
StatusIconPixmaps StatusNotifierItemAdaptor::NoPixmaps() const { return {}; }
StatusToolTip StatusNotifierItemAdaptor::ToolTip() const {
  return {QString(), StatusIconPixmaps(), m_item->Title(), QString()};
}

QDBusObjectPath StatusNotifierItemAdaptor::Menu() const { return QDBusObjectPath(kMenuPath); }

void StatusNotifierItemAdaptor::ContextMenu(int x, int y) {
  emit m_item->ContextMenuRequested(QPoint(x, y));
}

void StatusNotifierItemAdaptor::Activate(int, int) {}
void StatusNotifierItemAdaptor::SecondaryActivate(int, int) {}
void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusIconPixmap& pixmap) {
  argument.beginStructure();
  argument << pixmap.width << pixmap.height << pixmap.argb;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusIconPixmap& pixmap) {
  argument.beginStructure();
  argument >> pixmap.width >> pixmap.height >> pixmap.argb;
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusToolTip& tip) {
  argument.beginStructure();
  argument << tip.iconName << tip.icon << tip.title << tip.text;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusToolTip& tip) {
  argument.beginStructure();
  argument >> tip.iconName >> tip.icon >> tip.title >> tip.text;
  argument.endStructure();
  return argument;
}

}  // namespace zentaline::controller
