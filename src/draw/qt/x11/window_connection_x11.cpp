#include "window_connection_x11.h"

#include "x_connection.h"
#include "x_display.h"

#include <cstdlib>

namespace zentaline::platform {

WindowConnectionX11 WindowConnectionX11::ForWindow(xcb_window_t window) {
  WindowConnectionX11 x{ApplicationConnection(), window};
  if (x.connection == nullptr) return x;
  if (auto* geometry =
          xcb_get_geometry_reply(x.connection, xcb_get_geometry(x.connection, window), nullptr)) {
    x.depth = geometry->depth;
    x.root = geometry->root;
    std::free(geometry);
  }
  x.screen = ScreenNumberOf(x.connection, x.root);
  return x;
}

xcb_atom_t WindowConnectionX11::Atom(const char* name) const {
  return InternAtom(connection, name);
}

}  // namespace zentaline::platform
