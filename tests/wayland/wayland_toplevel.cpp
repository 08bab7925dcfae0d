// A plain toplevel window for the Wayland desktop tests: `wayland_toplevel RRGGBB` opens an
// xdg-shell toplevel filled with that colour (app_id "zentaline-test-toplevel"), in the
// size the compositor gives it (640x480 when it leaves that to the client), and keeps it
// until SIGTERM. Prints "shown" once its first buffer is committed, and a line for each
// pointer event it gets: "enter X Y", "leave", "press X Y" (the left button, at the
// window's coordinates of the last enter or motion).

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xdg-shell-client-protocol.h"

namespace {

constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT

struct State {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_surface* surface = nullptr;
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
  double pointerX = 0;
  double pointerY = 0;
  std::uint32_t color = 0;
  std::int32_t width = 640;
  std::int32_t height = 480;
  bool shown = false;
};

// One line of what happened, seen by the test at once.
void Say(const char* what, double x, double y) {
  std::printf("%s %.0f %.0f\n", what, x, y);
  std::fflush(stdout);
}

void PointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  auto* state = static_cast<State*>(data);
  state->pointerX = wl_fixed_to_double(x);
  state->pointerY = wl_fixed_to_double(y);
  Say("enter", state->pointerX, state->pointerY);
}
void PointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {
  std::puts("leave");
  std::fflush(stdout);
}
void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto* state = static_cast<State*>(data);
  state->pointerX = wl_fixed_to_double(x);
  state->pointerY = wl_fixed_to_double(y);
}
void PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                   std::uint32_t pressed) {
  auto* state = static_cast<State*>(data);
  if (button == kLeftButton && pressed == WL_POINTER_BUTTON_STATE_PRESSED)
    Say("press", state->pointerX, state->pointerY);
}
void PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
// The seat is bound at version 1: none of the later events comes.
constexpr wl_pointer_listener kPointer = {.enter = PointerEnter,
                                          .leave = PointerLeave,
                                          .motion = PointerMotion,
                                          .button = PointerButton,
                                          .axis = PointerAxis,
                                          .frame = nullptr,
                                          .axis_source = nullptr,
                                          .axis_stop = nullptr,
                                          .axis_discrete = nullptr,
                                          .axis_value120 = nullptr};

// The pointer once the seat has one (a virtual pointer of the test's makes it).
void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* state = static_cast<State*>(data);
  const bool has = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (has && state->pointer == nullptr) {
    state->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(state->pointer, &kPointer, state);
  } else if (!has && state->pointer != nullptr) {
    wl_pointer_destroy(state->pointer);
    state->pointer = nullptr;
  }
}
void SeatName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeat = {.capabilities = SeatCapabilities, .name = SeatName};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
  auto* state = static_cast<State*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0)
    state->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  else if (std::strcmp(interface, wl_shm_interface.name) == 0)
    state->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
    state->wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  else if (std::strcmp(interface, wl_seat_interface.name) == 0 && state->seat == nullptr) {
    state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    wl_seat_add_listener(state->seat, &kSeat, state);
  }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistry = {.global = Global, .global_remove = GlobalRemove};

void Ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
constexpr xdg_wm_base_listener kWmBase = {.ping = Ping};

// A buffer of the current size in the colour; the compositor keeps it until the next.
wl_buffer* MakeBuffer(State& state) {
  const std::int32_t stride = state.width * 4;
  const std::size_t size = std::size_t(stride) * std::size_t(state.height);
  const int fd = memfd_create("wayland-toplevel", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, off_t(size)) != 0) return nullptr;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return nullptr;
  auto* pixels = static_cast<std::uint32_t*>(memory);
  for (std::size_t i = 0; i < size / 4; ++i) pixels[i] = 0xFF000000u | state.color;
  munmap(memory, size);
  wl_shm_pool* pool = wl_shm_create_pool(state.shm, fd, std::int32_t(size));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, state.width, state.height, stride,
                                                WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto* state = static_cast<State*>(data);
  xdg_surface_ack_configure(surface, serial);
  wl_buffer* buffer = MakeBuffer(*state);
  if (buffer == nullptr) {
    std::fputs("wayland_toplevel: no shared memory\n", stderr);
    std::exit(1);
  }
  wl_surface_attach(state->surface, buffer, 0, 0);
  wl_surface_damage_buffer(state->surface, 0, 0, state->width, state->height);
  wl_surface_commit(state->surface);
  if (!state->shown) {
    state->shown = true;
    std::puts("shown");
    std::fflush(stdout);
  }
}
constexpr xdg_surface_listener kSurface = {.configure = SurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                       wl_array*) {
  auto* state = static_cast<State*>(data);
  if (width > 0) state->width = width;
  if (height > 0) state->height = height;
}
void ToplevelClose(void*, xdg_toplevel*) { std::exit(0); }
void ConfigureBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void WmCapabilities(void*, xdg_toplevel*, wl_array*) {}
constexpr xdg_toplevel_listener kToplevel = {.configure = ToplevelConfigure,
                                             .close = ToplevelClose,
                                             .configure_bounds = ConfigureBounds,
                                             .wm_capabilities = WmCapabilities};

}  // namespace

int main(int argc, char** argv) {
  State state;
  if (argc != 2 || std::strlen(argv[1]) != 6) {
    std::fputs("usage: wayland_toplevel RRGGBB\n", stderr);
    return 2;
  }
  state.color = std::uint32_t(std::strtoul(argv[1], nullptr, 16));
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fputs("wayland_toplevel: no Wayland display\n", stderr);
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &state);
  wl_display_roundtrip(display);
  if (state.compositor == nullptr || state.shm == nullptr || state.wmBase == nullptr) {
    std::fputs("wayland_toplevel: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n", stderr);
    return 1;
  }
  xdg_wm_base_add_listener(state.wmBase, &kWmBase, nullptr);
  state.surface = wl_compositor_create_surface(state.compositor);
  xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(state.wmBase, state.surface);
  xdg_surface_add_listener(xdgSurface, &kSurface, &state);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
  xdg_toplevel_add_listener(toplevel, &kToplevel, &state);
  xdg_toplevel_set_app_id(toplevel, "zentaline-test-toplevel");
  xdg_toplevel_set_title(toplevel, "Zentaline test toplevel");
  wl_surface_commit(state.surface);
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
