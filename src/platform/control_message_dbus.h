#pragma once

// The control message on the session bus, for caption windows that have no X display (the
// Wayland face on a compositor without XWayland). The controller sends every code both on
// the X root and here; a window takes the codes from exactly one of the two, so that it
// acts on each code once.
//
// The controller of the settings file with key K (control_message.h) owns the bus name
// ControlBusName(K) while it runs. A broadcast is a D-Bus signal from that name's owner:
// path kControlBusPath, interface kControlBusInterface, member "Code", exactly one int32,
// the code (signature "i"). A window takes the signal only from the owner of its own
// file's name and only with that signature; any other sender or arguments are ignored.
// So the sender says which windows a code is for, and the signal carries no key. Nothing
// is acknowledged.

#include <QDBusMessage>
#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

#include "control_message.h"

namespace zentaline::platform {

inline constexpr char kControlBusPath[] = "/invalid/zentaline/Control";
inline constexpr char kControlBusInterface[] = "invalid.zentaline.Control";
inline constexpr char kControlBusSignature[] = "i";

// "invalid.zentaline.Control.K" and the key in 8 lower-case hexadecimal digits.
std::string ControlBusName(std::uint32_t key);

// The sending side: owns the name of the settings file with `key` from construction to
// destruction, where the name is free. Claimed() is false when there is no session bus or
// another connection owns the name.
class SessionBusControlSender {
 public:
  explicit SessionBusControlSender(std::uint32_t key);
  ~SessionBusControlSender();
  SessionBusControlSender(const SessionBusControlSender&) = delete;
  SessionBusControlSender& operator=(const SessionBusControlSender&) = delete;

  bool Claimed() const { return m_claimed; }
  const std::string& Name() const { return m_name; }

  // Sends `code` and returns once the bus has it (one round trip), so that a program that
  // exits right after loses nothing. False when the name is not ours or the bus did not
  // answer.
  bool Broadcast(std::int32_t code) const;

 private:
  std::string m_name;
  bool m_claimed = false;
};

// Receives the codes that the owner of the name of the settings file with `key` sends,
// from construction to destruction, on the GUI thread from the event loop; each comes with
// `key`. Listening() is false when there is no session bus.
class SessionBusControlReceiver : public QObject {
  Q_OBJECT

 public:
  SessionBusControlReceiver(std::uint32_t key, std::function<void(KeyedCode received)> onCode);
  bool Listening() const { return m_listening; }

 private slots:
  void Code(const QDBusMessage& message);

 private:
  std::uint32_t m_key;
  std::function<void(KeyedCode)> m_onCode;
  bool m_listening = false;
};

}  // namespace zentaline::platform
