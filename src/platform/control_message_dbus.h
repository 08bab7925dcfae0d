#pragma once

// The control message on the session bus, for caption windows that have no X display (the
// Wayland face on a compositor without XWayland). The controller sends every code both on
// the X root and here; a window takes the codes from exactly one of the two, so that it
// acts on each code once.
//
// A broadcast is a D-Bus signal: path kControlBusPath, interface kControlBusInterface,
// member "Code", one int32. The session bus connects only the user's own processes, so
// every sender on it is the user; nothing else is checked or acknowledged.

#include <QObject>

#include <cstdint>
#include <functional>

namespace zentaline::platform {

inline constexpr char kControlBusPath[] = "/invalid/zentaline/Control";
inline constexpr char kControlBusInterface[] = "invalid.zentaline.Control";

// Sends `code` on the session bus and returns once the bus has it (one round trip), so
// that a program that exits right after loses nothing. False when there is no session
// bus or it did not answer.
bool BroadcastOnSessionBus(std::int32_t code);

// Receives the codes sent on the session bus from construction to destruction, on the GUI
// thread from the event loop. Listening() is false when there is no session bus.
class SessionBusControlReceiver : public QObject {
  Q_OBJECT

 public:
  explicit SessionBusControlReceiver(std::function<void(std::int32_t code)> onCode);
  bool Listening() const { return m_listening; }

 private slots:
  void Code(int code);

 private:
  std::function<void(std::int32_t)> m_onCode;
  bool m_listening = false;
};

}  // namespace zentaline::platform
