#include "window_state_x11.h"

#include "x_connection.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace zentaline::platform {
namespace {

// Whether a window manager runs on the window's screen: it owns that screen's WM_Sn
// selection.
bool WindowManagerRunning(const WindowConnectionX11& x) {
  const std::string name = "WM_S" + std::to_string(x.screen);
  return SelectionOwner(x.connection, x.Atom(name.c_str())) != XCB_NONE;
}

}  // namespace

void SetSkipTaskbar(const WindowConnectionX11& x) {
  if (x.connection == nullptr) return;
  const xcb_atom_t state = x.Atom("_NET_WM_STATE");
  const xcb_atom_t skip = x.Atom("_NET_WM_STATE_SKIP_TASKBAR");
  xcb_change_property(x.connection, XCB_PROP_MODE_APPEND, x.window, state, XCB_ATOM_ATOM, 32, 1,
                      &skip);
  xcb_flush(x.connection);
}

void SetStayOnTop(const WindowConnectionX11& x, bool on, bool shown, bool mapped) {
  if (x.connection == nullptr) return;
  const xcb_atom_t state = x.Atom("_NET_WM_STATE");
  const xcb_atom_t above = x.Atom("_NET_WM_STATE_ABOVE");

  // A withdrawn window owns its _NET_WM_STATE; the window manager reads it on mapping.
  // So does a window while no window manager runs: one that starts later reads it when
  // it takes the window over.
  if (!mapped || !WindowManagerRunning(x)) {
    std::vector<xcb_atom_t> atoms;
    if (auto* reply = xcb_get_property_reply(
            x.connection,
            xcb_get_property(x.connection, 0, x.window, state, XCB_ATOM_ATOM, 0, 1024),
            nullptr)) {
      if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
      }
      std::free(reply);
    }
    std::erase(atoms, above);
    if (on) atoms.push_back(above);
    xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, x.window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
  }
  if (mapped || shown) {
    // A managed window asks the window manager (EWMH _NET_WM_STATE client message). When
    // show() has been called but the manager has not mapped the window yet, both are sent,
    // so that whichever the manager sees first is right.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = x.window;
    event.type = state;
    event.data.data32[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD / _NET_WM_STATE_REMOVE
    event.data.data32[1] = above;
    event.data.data32[2] = 0;
    event.data.data32[3] = 1;  // source: an application
    xcb_send_event(x.connection, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  }
  xcb_flush(x.connection);
}

bool WindowManagerSupports(const WindowConnectionX11& x, xcb_atom_t atom) {
  bool supported = false;
  if (auto* reply = xcb_get_property_reply(
          x.connection,
          xcb_get_property(x.connection, 0, x.root, x.Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0,
                           4096),
          nullptr)) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    supported = std::find(atoms, atoms + count, atom) != atoms + count;
    std::free(reply);
  }
  return supported;
}

}  // namespace zentaline::platform
