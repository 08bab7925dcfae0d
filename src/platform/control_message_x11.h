#pragma once

// The control message over X11. The controller broadcasts a code; every caption window
// receives it once.
//
// A broadcast is a ClientMessage (format 32, window = the root, type = the atom named
// kControlMessageName, data.l[0] = the code, data.l[1] = the key of the settings file it is
// meant for, 0 for every window; see control_message.h) sent to the root window with
// PropertyChangeMask, so that every client that selects property changes on the root gets
// exactly one copy, whether or not a window manager runs and however many windows the
// client has. Nothing is acknowledged or retried.
//
//   ControlChannel channel = ControlChannel::ForApplication();   // Qt program
//   channel.Broadcast({CTRL_CLOSE, key});
//
//   ControlMessageReceiver receiver([](KeyedCode received) { ... });  // Qt program
//
//   ControlChannel channel(connection, screen);                       // plain xcb tool
//   channel.ListenOnRoot();
//   if (std::optional<KeyedCode> received = channel.Decode(event)) ...
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

#include "control_message.h"

namespace zentaline::platform {

// The control message on one X connection. Construction interns the atom (one round trip);
// the object holds the connection without owning it.
class ControlChannel {
 public:
  ControlChannel(xcb_connection_t* connection, int screenNumber);
  // The connection of the running QGuiApplication (xcb platform); throws otherwise.
  static ControlChannel ForApplication();

  // Sends the code with its key to every client listening on the root and flushes.
  void Broadcast(KeyedCode message) const;
  // The code and key when `event` is a control message: a ClientMessage of our atom,
  // format 32, on our root window. Anything else (other atoms, formats, windows) gives
  // nothing.
  std::optional<KeyedCode> Decode(const xcb_generic_event_t* event) const;
  // Adds PropertyChangeMask to this client's event mask on the root, keeping the rest, and
  // waits until the server has it; from then on this client receives broadcasts.
  void ListenOnRoot() const;

  xcb_window_t root() const { return m_root; }
  xcb_atom_t atom() const { return m_atom; }

 private:
  xcb_connection_t* m_connection;
  xcb_window_t m_root;
  xcb_atom_t m_atom;
};

// Receives control messages in a Qt program: from construction to destruction, `onCode` is
// called with the code and key of every control message the application's connection
// receives, on
// the GUI thread from the event loop (including nested loops of dialogs and window moves).
// The call goes through QCoreApplication::notify like any event handler, so an exception
// from `onCode` reaches the application's notify. Unknown codes are passed on; ignoring
// them is the receiver's business. The X event itself is never consumed.
class ControlMessageReceiver : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit ControlMessageReceiver(std::function<void(KeyedCode received)> onCode);
  ~ControlMessageReceiver() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  ControlChannel m_channel;
  std::function<void(KeyedCode)> m_onCode;
};

}  // namespace zentaline::platform
