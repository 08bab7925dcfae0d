#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QAction;
class QMenu;

namespace zentaline::controller {

// An entry of an exported menu with its children, as com.canonical.dbusmenu lays it out.
struct DBusMenuLayout {
  int id = 0;
  QVariantMap properties;
  QList<DBusMenuLayout> children;
};

struct DBusMenuItem {
  int id = 0;
  QVariantMap properties;
};
using DBusMenuItems = QList<DBusMenuItem>;

struct DBusMenuEvent {
  int id = 0;
  QString eventId;
  QDBusVariant data;
  uint timestamp = 0;
};
using DBusMenuEvents = QList<DBusMenuEvent>;

}  // namespace zentaline::controller

Q_DECLARE_METATYPE(zentaline::controller::DBusMenuLayout)
Q_DECLARE_METATYPE(zentaline::controller::DBusMenuItem)
Q_DECLARE_METATYPE(zentaline::controller::DBusMenuEvent)

namespace zentaline::controller {

// A QMenu of plain entries and separators served over com.canonical.dbusmenu, for the
// StatusNotifier hosts that draw an item's menu themselves (KDE Plasma, xfce4-panel,
// GNOME's AppIndicator extension). Entry n of the menu has the id n + 1; the root is 0.
// A host's click triggers the entry's action, after the call has been answered (an
// action may run a modal dialog). The menu is read as it is at each call.
class StatusNotifierMenu : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
  Q_PROPERTY(uint Version READ Version)
  Q_PROPERTY(QString TextDirection READ TextDirection)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

 public:
  // Serves `menu` through `holder`, the object that is exported on the bus.
  StatusNotifierMenu(QObject* holder, QMenu& menu);

  uint Version() const { return 3; }
  QString TextDirection() const;
  QString Status() const { return QStringLiteral("normal"); }
  QStringList IconThemePath() const { return {}; }

 public slots:
  uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                 zentaline::controller::DBusMenuLayout& layout);
  QList<zentaline::controller::DBusMenuItem> GetGroupProperties(const QList<int>& ids,
                                                                const QStringList& propertyNames);
  QDBusVariant GetProperty(int id, const QString& name);
  void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
  QList<int> EventGroup(const QList<zentaline::controller::DBusMenuEvent>& events);
  bool AboutToShow(int id);
  QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

 private:
  QAction* Entry(int id) const;
  QVariantMap Properties(int id, const QStringList& names) const;
  bool Click(int id, const QString& eventId);

  QMenu& m_menu;
};

// How the menu writes a caption: the access key after '_', a literal '_' as "__".
QString DBusMenuLabel(const QString& qtText);

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

}  // namespace zentaline::controller
