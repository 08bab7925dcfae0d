// Pointer input for the Wayland desktop tests, through the compositor's virtual-pointer
// protocol:
//
//   wayland_pointer WIDTH HEIGHT STEP...
//
// WIDTH x HEIGHT is the layout's size (absolute positions map onto it). Each STEP is
// "X,Y" (move the pointer there), "down" or "up" (the left button), "right-down" or
// "right-up" (the right button). Every step is one
// pointer frame, and the tool waits for the compositor to have taken it before the next.
//
// Without steps it holds its pointer until SIGTERM, printing "ready" once the compositor
// has it: the seat then has a pointer already when a client starts, so that no step of a
// later run is lost while the client is still asking for its wl_pointer.

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

constexpr std::uint32_t kLeftButton = 0x110;   // BTN_LEFT
constexpr std::uint32_t kRightButton = 0x111;  // BTN_RIGHT

zwlr_virtual_pointer_manager_v1* g_manager = nullptr;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistry = {.global = Global, .global_remove = GlobalRemove};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: wayland_pointer WIDTH HEIGHT STEP...\n", stderr);
    return 2;
  }
  const std::uint32_t width = std::stoul(argv[1]);
  const std::uint32_t height = std::stoul(argv[2]);
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fputs("wayland_pointer: no Wayland display\n", stderr);
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (g_manager == nullptr) {
    std::fputs("wayland_pointer: the compositor offers no virtual pointer\n", stderr);
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, nullptr);
  if (argc == 3) {
    if (wl_display_roundtrip(display) < 0) return 1;
    std::puts("ready");
    std::fflush(stdout);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
  }
  std::uint32_t time = 1;
  for (int i = 3; i < argc; ++i) {
    const std::string step = argv[i];
    const bool right = step == "right-down" || step == "right-up";
    if (step == "down" || step == "up" || right) {
      const bool press = step == "down" || step == "right-down";
      zwlr_virtual_pointer_v1_button(pointer, time++, right ? kRightButton : kLeftButton,
                                     press ? WL_POINTER_BUTTON_STATE_PRESSED
                                           : WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
      unsigned x = 0, y = 0;
      if (std::sscanf(step.c_str(), "%u,%u", &x, &y) != 2) {
        std::fprintf(stderr, "wayland_pointer: bad step '%s'\n", step.c_str());
        return 2;
      }
      zwlr_virtual_pointer_v1_motion_absolute(pointer, time++, x, y, width, height);
    }
    zwlr_virtual_pointer_v1_frame(pointer);
    if (wl_display_roundtrip(display) < 0) return 1;
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  zwlr_virtual_pointer_manager_v1_destroy(g_manager);
  wl_registry_destroy(registry);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
