// A Wayland compositor that offers only wl_compositor and wl_shm, and shows nothing: what
// draw meets on a desktop without the layer shell (weston, mutter).
//
//   wayland_bare_compositor SOCKET
//
// Listens on SOCKET in $XDG_RUNTIME_DIR, prints "ready" once it does, and serves until
// SIGTERM.

#include <wayland-server.h>

#include <csignal>
#include <cstdint>
#include <cstdio>

namespace {

// Clients may bind it; the tests' clients send it no request.
void BindCompositor(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  wl_resource* resource = wl_resource_create(client, &wl_compositor_interface, int(version), id);
  if (resource == nullptr) wl_client_post_no_memory(client);
}

int Terminate(int, void* data) {
  wl_display_terminate(static_cast<wl_display*>(data));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: wayland_bare_compositor SOCKET\n", stderr);
    return 2;
  }
  wl_display* display = wl_display_create();
  if (display == nullptr || wl_display_add_socket(display, argv[1]) != 0) {
    std::fprintf(stderr, "wayland_bare_compositor: cannot listen on %s\n", argv[1]);
    return 1;
  }
  wl_display_init_shm(display);
  wl_global_create(display, &wl_compositor_interface, 4, nullptr, BindCompositor);
  wl_event_loop* loop = wl_display_get_event_loop(display);
  wl_event_source* term = wl_event_loop_add_signal(loop, SIGTERM, Terminate, display);
  std::puts("ready");
  std::fflush(stdout);
  wl_display_run(display);
  wl_event_source_remove(term);
  wl_display_destroy(display);
  return 0;
}
