// control_send: broadcasts control codes as the controller does: on $DISPLAY's root and on
// the session bus.
//
//   control_send [--settings PATH] [--extra-argument] CODE [CODE...]
//
// Each CODE is a decimal integer that fits in 32 bits (signed, or unsigned: 4294967295 is
// sent as -1). The codes are sent in order; the tool returns once the X server and the bus
// have them. It fails only when neither an X display nor a session bus took them.
//
// Without --settings the codes are bare, as peers that know no settings file key send them:
// key 0 on the root, and on the bus from a connection that owns no controller's name.
// With --settings they are sent as the controller of the settings file PATH does: with its
// key on the root, and on the bus from the owner of its name (the tool fails when another
// connection owns it). --extra-argument adds a second int32 to each signal on the bus, as
// no controller sends it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "control_codes_arg.h"
#include "control_message.h"
#include "control_message_dbus.h"
#include "control_message_x11.h"
#include "settings_location.h"

namespace {

// True when an X display took every code.
bool SendOnX(const std::vector<std::int32_t>& codes, std::uint32_t key) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return false;
  }
  const zentaline::platform::ControlChannel channel(connection, screen);
  for (std::int32_t code : codes) channel.Broadcast({code, key});
  // A round trip: every broadcast has been processed by the server before we disconnect.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  const bool broken = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  return !broken;
}

// True when the bus took every code; sent on this process's connection as it is.
bool SendOnBus(const std::vector<std::int32_t>& codes, bool extraArgument) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  for (std::int32_t code : codes) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(zentaline::platform::kControlBusPath),
        QString::fromLatin1(zentaline::platform::kControlBusInterface), QStringLiteral("Code"));
    signal << static_cast<int>(code);
    if (extraArgument) signal << 0;
    if (!bus.send(signal)) return false;
  }
  // Messages of one connection reach the bus in order: once this answer is back, the bus
  // has the signals.
  const QDBusMessage ping = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
  return bus.call(ping, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> settings;
  bool extraArgument = false;
  int first = 1;
  for (; first < argc; ++first) {
    if (std::strcmp(argv[first], "--settings") == 0 && first + 1 < argc) {
      settings = argv[++first];
    } else if (std::strcmp(argv[first], "--extra-argument") == 0) {
      extraArgument = true;
    } else {
      break;
    }
  }
  std::vector<std::int32_t> codes;
  // The codes as the parser expects them: the program's name, then the codes.
  if (!zentaline::test::ParseControlCodes(argc - first + 1, argv + first - 1, codes)) return 2;
  const std::uint32_t key =
      settings ? zentaline::SettingsFileKey(zentaline::platform::CanonicalSettingsPath(*settings))
               : zentaline::kEveryWindowKey;
  const bool onX = SendOnX(codes, key);
  QCoreApplication application(argc, argv);
  std::optional<zentaline::platform::SessionBusControlSender> owner;
  if (settings) owner.emplace(key);
  const bool busUsable = QDBusConnection::sessionBus().isConnected();
  if (owner && busUsable && !owner->Claimed()) {
    std::fprintf(stderr, "control_send: another connection owns %s\n", owner->Name().c_str());
    return 1;
  }
  const bool onBus = SendOnBus(codes, extraArgument);
  if (!onX && !onBus) {
    std::fprintf(stderr, "control_send: neither an X display nor a session bus took the codes\n");
    return 1;
  }
  return 0;
}
