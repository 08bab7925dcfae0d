// control_send: broadcasts control codes on $DISPLAY, as the controller does.
//
//   control_send CODE [CODE...]
//
// Each CODE is a decimal integer that fits in 32 bits (signed, or unsigned: 4294967295 is
// sent as -1). The codes are sent in order; the tool returns once the server has them.
#include "control_message_x11.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::int32_t> codes;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || errno == ERANGE || value < INT32_MIN ||
        value > static_cast<long long>(UINT32_MAX)) {
      std::fprintf(stderr, "control_send: '%s' is not a 32-bit code\n", argv[i]);
      return 2;
    }
    codes.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
  }
  if (codes.empty()) {
    std::fprintf(stderr, "usage: control_send CODE [CODE...]\n");
    return 2;
  }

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
