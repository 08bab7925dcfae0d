// control_send: broadcasts control codes as the controller does: on $DISPLAY's root and on
// the session bus.
//
//   control_send CODE [CODE...]
//
// Each CODE is a decimal integer that fits in 32 bits (signed, or unsigned: 4294967295 is
// sent as -1). The codes are sent in order; the tool returns once the X server and the bus
// have them. It fails only when neither an X display nor a session bus took them.
#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "control_codes_arg.h"
#include "control_message_dbus.h"
#include "control_message_x11.h"

namespace {

// True when an X display took every code.
bool SendOnX(const std::vector<std::int32_t>& codes) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return false;
  }
  const zentaline::platform::ControlChannel channel(connection, screen);
  for (std::int32_t code : codes) channel.Broadcast(code);
  // A round trip: every broadcast has been processed by the server before we disconnect.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  const bool broken = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  return !broken;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::int32_t> codes;
  if (!zentaline::test::ParseControlCodes(argc, argv, codes)) return 2;
  const bool onX = SendOnX(codes);
  QCoreApplication application(argc, argv);
  bool onBus = true;
  for (std::int32_t code : codes) onBus = zentaline::platform::BroadcastOnSessionBus(code) && onBus;
  if (!onX && !onBus) {
    std::fprintf(stderr, "control_send: neither an X display nor a session bus took the codes\n");
    return 1;
  }
  return 0;
}
