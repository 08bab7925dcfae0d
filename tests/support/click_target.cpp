// click_target: a plain X window that reports the pointer presses it receives, for tests
// of windows that let the pointer through to what lies beneath.
//
//   click_target X Y WIDTH HEIGHT
//
// The window is override-redirect (no window manager places or frames it), so it stands
// at X, Y with the given size with or without a window manager, and it lies at the bottom
// of the stack, beneath every other window, as a desktop does. It prints "mapped" once
// it is on the screen, then "press BUTTON X Y" (window coordinates) for each press, each
// line flushed at once. It runs until it is killed.
#include <xcb/xcb.h>

#include "x_connection.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: click_target X Y WIDTH HEIGHT\n");
    return 2;
  }
  const int at[4] = {std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                     std::atoi(argv[4])};
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "click_target: cannot connect to the X display\n");
    xcb_disconnect(c);
    return 1;
  }
  xcb_screen_t* screen = zentaline::platform::ScreenOf(c, screenNumber);
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {screen->black_pixel, 1,
                                  XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root,
                    static_cast<std::int16_t>(at[0]), static_cast<std::int16_t>(at[1]),
                    static_cast<std::uint16_t>(at[2]), static_cast<std::uint16_t>(at[3]), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  const std::string title = "click_target";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(title.size()), title.data());
  xcb_map_window(c, window);
  const std::uint32_t below[] = {XCB_STACK_MODE_BELOW};
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, below);
  xcb_flush(c);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    switch (event->response_type & 0x7F) {
      case XCB_MAP_NOTIFY:
        std::printf("mapped\n");
        break;
      case XCB_BUTTON_PRESS: {
        const auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
        std::printf("press %d %d %d\n", press->detail, press->event_x, press->event_y);
        break;
      }
      default:
        break;
    }
    std::fflush(stdout);
    std::free(event);
  }
  xcb_disconnect(c);
  return 0;
}
