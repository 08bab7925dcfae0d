#pragma once

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPoint>
#include <QString>

class QMenu;

namespace zentaline::controller {

// One picture of an icon as a StatusNotifier host reads it: ARGB32, big-endian.
struct StatusIconPixmap {
  int width = 0;
  int height = 0;
  QByteArray argb;
};
using StatusIconPixmaps = QList<StatusIconPixmap>;

struct StatusToolTip {
  QString iconName;
  StatusIconPixmaps icon;
  QString title;
  QString text;
};

}  // namespace zentaline::controller

Q_DECLARE_METATYPE(zentaline::controller::StatusIconPixmap)
Q_DECLARE_METATYPE(zentaline::controller::StatusToolTip)

namespace zentaline::controller {

// The controller's icon on a StatusNotifier tray: an item exported on the session bus and
// registered with the StatusNotifierWatcher, again whenever a watcher takes the name. The
// menu is served over D-Bus for hosts that draw it themselves; a host that does not (swaybar)
// asks for it with ContextMenu(x, y) at the position it chose, which is passed on as it
// came. The other activations (left and middle button, wheel) do nothing, as on an XEmbed
// tray.
class StatusNotifierItem : public QObject {
  Q_OBJECT

 public:
  // Whether a StatusNotifierWatcher owns its name on the session bus now.
  static bool WatcherPresent();

  StatusNotifierItem(const QIcon& icon, const QString& title, QMenu& menu);
  ~StatusNotifierItem() override;

  // Exports the item if it is not yet, and registers it with the watcher.
  void Register();

  const QString& Title() const { return m_title; }
  const StatusIconPixmaps& Pixmaps() const { return m_pixmaps; }

 signals:
  void ContextMenuRequested(QPoint at);
  // A watcher took the name (a restart of the tray): the item must register again.
  void WatcherStarted();

 private:
  QString m_title;
  StatusIconPixmaps m_pixmaps;
  QString m_service;
  bool m_exported = false;
  QDBusServiceWatcher m_watcherName;
  QObject m_menu;  // exported with the menu's adaptor
};

// The D-Bus face of a StatusNotifierItem: its properties and methods
// (org.kde.StatusNotifierItem, the interface name the hosts of today use).
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ Category)
  Q_PROPERTY(QString Id READ Id)
  Q_PROPERTY(QString Title READ Title)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(int WindowId READ WindowId)
  Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
  Q_PROPERTY(QString IconName READ IconName)
  Q_PROPERTY(zentaline::controller::StatusIconPixmaps IconPixmap READ IconPixmap)
  Q_PROPERTY(QString OverlayIconName READ NoIconName)
  Q_PROPERTY(zentaline::controller::StatusIconPixmaps OverlayIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionIconName READ NoIconName)
  Q_PROPERTY(zentaline::controller::StatusIconPixmaps AttentionIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ NoIconName)
  Q_PROPERTY(zentaline::controller::StatusToolTip ToolTip READ ToolTip)
  Q_PROPERTY(QDBusObjectPath Menu READ Menu)

 public:
  explicit StatusNotifierItemAdaptor(StatusNotifierItem* item);

  QString Category() const;
  QString Id() const;
  QString Title() const;
  QString Status() const;
  int WindowId() const;
  bool ItemIsMenu() const;
  QString IconName() const;
  StatusIconPixmaps IconPixmap() const;
  QString NoIconName() const;
  StatusIconPixmaps NoPixmaps() const;
  StatusToolTip ToolTip() const;
  QDBusObjectPath Menu() const;

 public slots:
  void ContextMenu(int x, int y);
  void Activate(int x, int y);
  void SecondaryActivate(int x, int y);
  void Scroll(int delta, const QString& orientation);

 private:
  StatusNotifierItem* m_item;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusIconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusIconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusToolTip& tip);

}  // namespace zentaline::controller
