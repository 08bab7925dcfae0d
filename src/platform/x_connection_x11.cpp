#include "x_connection.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zentaline::platform {

int DefaultScreenNumber() {
  char* host = nullptr;
  int display = 0;
  int screen = 0;
  if (!xcb_parse_display(nullptr, &host, &display, &screen)) screen = 0;
  std::free(host);
  return screen;
}

xcb_screen_t* ScreenOf(xcb_connection_t* connection, int screenNumber) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && it.rem > 1; ++i) xcb_screen_next(&it);
  if (!it.rem) throw std::runtime_error("the X display has no screen");
  return it.data;
}

xcb_window_t RootOf(xcb_connection_t* connection, int screenNumber) {
  return ScreenOf(connection, screenNumber)->root;
}

int ScreenNumberOf(xcb_connection_t* connection, xcb_window_t root) {
  int screen = 0;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
       xcb_screen_next(&it), ++screen) {
    if (it.data->root == root) return screen;
  }
  return 0;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  xcb_atom_t atom = XCB_ATOM_NONE;
  if (auto* reply = xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
          nullptr)) {
    atom = reply->atom;
    std::free(reply);
  }
  return atom;
}

xcb_window_t SelectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
  xcb_window_t owner = XCB_NONE;
  if (auto* reply = xcb_get_selection_owner_reply(
          connection, xcb_get_selection_owner(connection, selection), nullptr)) {
    owner = reply->owner;
    std::free(reply);
  }
  return owner;
}

}  // namespace zentaline::platform
