#include "x_display.h"

#include <cstdio>

// Last: Xlib's macros (None, Bool, Status, ...) would clash with the headers above.
#include <X11/Xlib.h>

namespace zentaline::platform {
namespace {

xcb_connection_t* g_connection = nullptr;

// Xlib's own handler, which Qt's calls after its note, adds a line of its own; this one
// says what Qt's event reader says when it notices first, and returns: Xlib then exits 1,
// as Qt's reader does.
int OnConnectionLost(Display*) {
  const int error = g_connection != nullptr ? xcb_connection_has_error(g_connection) : 0;
  std::fprintf(stderr, "The X11 connection broke (error %d). Did the X11 server die?\n", error);
  std::fflush(stderr);
  return 0;
}

}  // namespace

void ReportConnectionLossInOneLine() {
  g_connection = ApplicationConnection();
  if (g_connection == nullptr) return;
  XSetIOErrorHandler(OnConnectionLost);
}

}  // namespace zentaline::platform
