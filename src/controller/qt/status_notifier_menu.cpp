#include "status_notifier_menu.h"

#include <QAction>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

namespace zentaline::controller {

QString DBusMenuLabel(const QString& qtText) {
  QString label;
  for (qsizetype i = 0; i < qtText.size(); ++i) {
    const QChar c = qtText[i];
    if (c == u'_') {
      label += QStringLiteral("__");
    } else if (c == u'&' && i + 1 < qtText.size()) {
      // "&&" is a literal '&'; '&' before anything else marks the access key.
      if (qtText[i + 1] == u'&') {
        label += u'&';
        ++i;
      } else {
        label += u'_';
      }
    } else {
      label += c;
    }
  }
  return label;
}

StatusNotifierMenu::StatusNotifierMenu(QObject* holder, QMenu& menu)
    : QDBusAbstractAdaptor(holder), m_menu(menu) {
  qDBusRegisterMetaType<DBusMenuLayout>();
  qDBusRegisterMetaType<DBusMenuItem>();
  qDBusRegisterMetaType<DBusMenuItems>();
  qDBusRegisterMetaType<DBusMenuEvent>();
  qDBusRegisterMetaType<DBusMenuEvents>();
}

QString StatusNotifierMenu::TextDirection() const {
  return QGuiApplication::isRightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

QAction* StatusNotifierMenu::Entry(int id) const {
  const QList<QAction*> actions = m_menu.actions();
  return id >= 1 && id <= actions.size() ? actions[id - 1] : nullptr;
}

QVariantMap StatusNotifierMenu::Properties(int id, const QStringList& names) const {
  QVariantMap properties;
  // Only what differs from the protocol's defaults (a visible, enabled, standard entry).
  if (id == 0) {
    properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
  } else if (const QAction* action = Entry(id)) {
    if (action->isSeparator()) {
      properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
      properties.insert(QStringLiteral("label"), DBusMenuLabel(action->text()));
      if (!action->isEnabled()) properties.insert(QStringLiteral("enabled"), false);
    }
    if (!action->isVisible()) properties.insert(QStringLiteral("visible"), false);
  }
  if (names.isEmpty()) return properties;
  QVariantMap asked;
  for (const QString& name : names)
    if (properties.contains(name)) asked.insert(name, properties.value(name));
  return asked;
}

uint StatusNotifierMenu::GetLayout(int parentId, int recursionDepth,
                                   const QStringList& propertyNames, DBusMenuLayout& layout) {
  layout = {parentId, Properties(parentId, propertyNames), {}};
  if (parentId == 0 && recursionDepth != 0)
    for (int id = 1; id <= m_menu.actions().size(); ++id)
      layout.children.append({id, Properties(id, propertyNames), {}});
  // The layout is built once, before the icon is shown: its revision never changes.
  return 1;
}

DBusMenuItems StatusNotifierMenu::GetGroupProperties(const QList<int>& ids,
                                                     const QStringList& propertyNames) {
  DBusMenuItems items;
  for (int id : ids)
    if (id == 0 || Entry(id) != nullptr) items.append({id, Properties(id, propertyNames)});
  return items;
}

QDBusVariant StatusNotifierMenu::GetProperty(int id, const QString& name) {
  return QDBusVariant(Properties(id, {name}).value(name));
}

bool StatusNotifierMenu::Click(int id, const QString& eventId) {
  QAction* action = Entry(id);
  if (action == nullptr) return false;
  if (eventId == QLatin1String("clicked") && !action->isSeparator() && action->isEnabled())
    QTimer::singleShot(0, action, &QAction::trigger);
  return true;
}

void StatusNotifierMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
  Click(id, eventId);
}

QList<int> StatusNotifierMenu::EventGroup(const DBusMenuEvents& events) {
  QList<int> unknown;
  for (const DBusMenuEvent& event : events)
    if (!Click(event.id, event.eventId)) unknown.append(event.id);
  return unknown;
}

bool StatusNotifierMenu::AboutToShow(int) { return false; }

QList<int> StatusNotifierMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
  for (int id : ids)
    if (id != 0 && Entry(id) == nullptr) idErrors.append(id);
  return {};
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout) {
  argument.beginStructure();
  argument << layout.id << layout.properties;
  argument.beginArray(QMetaType::fromType<QDBusVariant>());
  for (const DBusMenuLayout& child : layout.children)
    argument << QDBusVariant(QVariant::fromValue(child));
  argument.endArray();
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout) {
  argument.beginStructure();
  argument >> layout.id >> layout.properties;
  layout.children.clear();
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    layout.children.append(qdbus_cast<DBusMenuLayout>(child.variant()));
  }
  argument.endArray();
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item) {
  argument.beginStructure();
  argument << item.id << item.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item) {
  argument.beginStructure();
  argument >> item.id >> item.properties;
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
  argument.beginStructure();
  argument << event.id << event.eventId << event.data << event.timestamp;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
  argument.beginStructure();
  argument >> event.id >> event.eventId >> event.data >> event.timestamp;
  argument.endStructure();
  return argument;
}

}  // namespace zentaline::controller
