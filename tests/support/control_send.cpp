// control_send: broadcasts control codes on $DISPLAY, as the controller does.
//
//   control_send CODE [CODE...]
//
// Each CODE is a decimal integer that fits in 32 bits (signed, or unsigned: 4294967295 is
// sent as -1). The codes are sent in order; the tool returns once the server has them.
#include "control_message_x11.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "control_codes_arg.h"

int main(int argc, char** argv) {
  std::vector<std::int32_t> codes;
  if (!zentaline::test::ParseControlCodes(argc, argv, codes)) return 2;

  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "control_send: cannot connect to the X display\n");
    xcb_disconnect(connection);
    return 1;
  }
  const zentaline::platform::ControlChannel channel(connection, screen);
  for (std::int32_t code : codes) channel.Broadcast(code);
  // A round trip: every broadcast has been processed by the server before we disconnect.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  const bool broken = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  return broken ? 1 : 0;
}
