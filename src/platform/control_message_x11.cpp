#include "control_message_x11.h"

#include "control_message.h"
#include "x_connection.h"
#include "x_display.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace zentaline::platform {

namespace {

xcb_atom_t InternControlAtom(xcb_connection_t* connection) {
  const xcb_atom_t atom = InternAtom(connection, kControlMessageName);
  if (atom == XCB_ATOM_NONE)
    throw std::runtime_error("cannot register the control message with the X server");
  return atom;
}

}  // namespace

ControlChannel::ControlChannel(xcb_connection_t* connection, int screenNumber)
    : m_connection(connection),
      m_root(RootOf(connection, screenNumber)),
      m_atom(InternControlAtom(connection)) {}

ControlChannel ControlChannel::ForApplication() {
  xcb_connection_t* connection = ApplicationConnection();
  if (connection == nullptr) throw std::runtime_error("the control message needs an X11 display");
  return ControlChannel(connection, DefaultScreenNumber());
}

void ControlChannel::Broadcast(KeyedCode message) const {
  xcb_client_message_event_t event;
  std::memset(&event, 0, sizeof event);
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = m_root;
  event.type = m_atom;
  event.data.data32[0] = static_cast<std::uint32_t>(message.code);
  event.data.data32[1] = message.key;
  // Not propagated: the root has no parent, and only clients that selected the mask on the
  // root itself (each exactly once) are meant.
  xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(m_connection);
}

std::optional<KeyedCode> ControlChannel::Decode(const xcb_generic_event_t* event) const {
  // The top bit marks events that came through SendEvent, as every broadcast does.
  if (!event || (event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return std::nullopt;
  const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
  if (message->type != m_atom || message->format != 32 || message->window != m_root)
    return std::nullopt;
  return KeyedCode{static_cast<std::int32_t>(message->data.data32[0]), message->data.data32[1]};
}

void ControlChannel::ListenOnRoot() const {
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr);
  if (!attributes) throw std::runtime_error("cannot read the root window's event mask");
  const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
  const bool already = attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE;
  std::free(attributes);
  if (!already)
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
  // A round trip, so that a broadcast sent after this returns is surely delivered here.
  std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

ControlMessageReceiver::ControlMessageReceiver(std::function<void(KeyedCode)> onCode)
    : m_channel(ControlChannel::ForApplication()), m_onCode(std::move(onCode)) {
  // Qt selects property changes on the root for its own use; make sure of it anyway, since
  // without them no broadcast arrives.
  m_channel.ListenOnRoot();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

ControlMessageReceiver::~ControlMessageReceiver() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ControlMessageReceiver::nativeEventFilter(const QByteArray& eventType, void* message,
                                               qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  if (std::optional<KeyedCode> received =
          m_channel.Decode(static_cast<const xcb_generic_event_t*>(message))) {
    // Acted on from the event loop rather than inside Qt's event reader, so that what the
    // reaction does (close a window, open an error box) happens as in any event handler.
    QMetaObject::invokeMethod(
        this, [this, r = *received] { m_onCode(r); }, Qt::QueuedConnection);
  }
  return false;
}

}  // namespace zentaline::platform
