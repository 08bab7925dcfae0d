#include "control_message_dbus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QString>
#include <QVariant>

#include <cstdio>
#include <utility>

namespace zentaline::platform {

std::string ControlBusName(std::uint32_t key) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(key));
  return std::string(kControlBusInterface) + ".K" + digits;
}

SessionBusControlSender::SessionBusControlSender(std::uint32_t key) : m_name(ControlBusName(key)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return;
  // Not queued behind another owner: a name we do not own now is no use to us later.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      bus.interface()->registerService(QString::fromStdString(m_name),
                                       QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
  m_claimed = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

SessionBusControlSender::~SessionBusControlSender() {
  if (m_claimed) QDBusConnection::sessionBus().unregisterService(QString::fromStdString(m_name));
}

bool SessionBusControlSender::Broadcast(std::int32_t code) const {
  if (!m_claimed) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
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

SessionBusControlReceiver::SessionBusControlReceiver(std::uint32_t key,
                                                     std::function<void(KeyedCode)> onCode)
    : m_key(key), m_onCode(std::move(onCode)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Subscribed with the name as the sender: the bus routes the signal here only when its
  // sender owns the name as it sends, and QtDBus, which follows the name's owner in the
  // order of the bus's messages, hands on only those whose sender's unique name is the
  // owner's.
  m_listening = bus.connect(QString::fromStdString(ControlBusName(key)),
                            QString::fromLatin1(kControlBusPath),
                            QString::fromLatin1(kControlBusInterface), QStringLiteral("Code"),
                            this, SLOT(Code(QDBusMessage)));
}

void SessionBusControlReceiver::Code(const QDBusMessage& message) {
  if (message.signature() != QLatin1String(kControlBusSignature)) return;
  m_onCode({static_cast<std::int32_t>(message.arguments().at(0).toInt()), m_key});
}

}  // namespace zentaline::platform
