#include "control_message_dbus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QString>

#include <utility>

namespace zentaline::platform {

bool BroadcastOnSessionBus(std::int32_t code) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(kControlBusPath), QString::fromLatin1(kControlBusInterface),
      QStringLiteral("Code"));
  signal << static_cast<int>(code);
  if (!bus.send(signal)) return false;
  // Messages of one connection reach the bus in order: once this answer is back, the bus
  // has the signal.
  const QDBusMessage ping = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
  return bus.call(ping, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

SessionBusControlReceiver::SessionBusControlReceiver(std::function<void(std::int32_t)> onCode)
    : m_onCode(std::move(onCode)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  m_listening = bus.connect(QString(), QString::fromLatin1(kControlBusPath),
                            QString::fromLatin1(kControlBusInterface), QStringLiteral("Code"),
                            this, SLOT(Code(int)));
}

void SessionBusControlReceiver::Code(int code) { m_onCode(static_cast<std::int32_t>(code)); }

}  // namespace zentaline::platform
