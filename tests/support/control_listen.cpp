// control_listen: prints what a caption window receives of the control message.
//
//   control_listen
//
// Listens on the root of $DISPLAY as every Qt program does, prints "ready" once it is sure
// to receive every later broadcast, then one line "code N" per control message, flushed at
// once, until it is killed or the display goes away (exit status 1 then).
#include "control_message_x11.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

int main() {
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "control_listen: cannot connect to the X display\n");
    xcb_disconnect(connection);
    return 1;
  }
  const zentaline::platform::ControlChannel channel(connection, screen);
  channel.ListenOnRoot();
  std::printf("ready\n");
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    if (std::optional<zentaline::KeyedCode> received = channel.Decode(event)) {
      std::printf("code %d\n", static_cast<int>(received->code));
      std::fflush(stdout);
    }
    std::free(event);
  }
  xcb_disconnect(connection);
  return 1;
}
