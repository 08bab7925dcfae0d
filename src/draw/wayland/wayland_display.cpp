#include "wayland_display.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace zentaline {

// The listeners: small static functions that forward to the display object.
struct WaylandDisplayListeners {
  static WaylandDisplay* Of(void* data) { return static_cast<WaylandDisplay*>(data); }
  static WaylandDisplay::Output* OutputOf(void* data) {
    return static_cast<WaylandDisplay::Output*>(data);
  }

  static constexpr wl_registry_listener kRegistry = {
      .global = WaylandDisplay::Global,
      .global_remove = WaylandDisplay::GlobalRemove,
  };

  // wl_output: the mode's size stands in for the logical size until xdg-output tells it.
  static void Geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {}
  static void Mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                   std::int32_t height, std::int32_t) {
    WaylandDisplay::Output* output = OutputOf(data);
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0 && output->xdgOutput == nullptr) {
      output->rect.width = width;
      output->rect.height = height;
    }
  }
  // An output's description is complete with its done event (xdg-output's own done is
  // deprecated in favour of wl_output's from version 3 on).
  static void Done(void* data, wl_output*) { OutputOf(data)->display->OutputDescribed(); }
  static void Scale(void*, wl_output*, std::int32_t) {}
  static void OutputName(void*, wl_output*, const char*) {}
  static void OutputDescription(void*, wl_output*, const char*) {}
  static constexpr wl_output_listener kOutput = {.geometry = Geometry,
                                                 .mode = Mode,
                                                 .done = Done,
                                                 .scale = Scale,
                                                 .name = OutputName,
                                                 .description = OutputDescription};

  static void LogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    OutputOf(data)->rect.x = x;
    OutputOf(data)->rect.y = y;
  }
  static void LogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    OutputOf(data)->rect.width = width;
    OutputOf(data)->rect.height = height;
  }
  static void XdgDone(void* data, zxdg_output_v1*) { OutputOf(data)->display->OutputDescribed(); }
  static void XdgName(void*, zxdg_output_v1*, const char*) {}
  static void XdgDescription(void*, zxdg_output_v1*, const char*) {}
  static constexpr zxdg_output_v1_listener kXdgOutput = {
      .logical_position = LogicalPosition,
      .logical_size = LogicalSize,
      .done = XdgDone,
      .name = XdgName,
      .description = XdgDescription};

  static void Capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    Of(data)->OnSeatCapabilities(capabilities);
  }
  static void SeatName(void*, wl_seat*, const char*) {}
  static constexpr wl_seat_listener kSeat = {.capabilities = Capabilities, .name = SeatName};

  static void Enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface*, wl_fixed_t x,
                    wl_fixed_t y) {
    if (PointerListener* l = Of(data)->m_pointerListener)
      l->PointerEnter(serial, wl_fixed_to_double(x), wl_fixed_to_double(y));
  }
  static void Leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    if (PointerListener* l = Of(data)->m_pointerListener) l->PointerLeave();
  }
  static void Motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    if (PointerListener* l = Of(data)->m_pointerListener)
      l->PointerMotion(wl_fixed_to_double(x), wl_fixed_to_double(y));
  }
  static void Button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                     std::uint32_t state) {
    if (PointerListener* l = Of(data)->m_pointerListener)
      l->PointerButton(button, state == WL_POINTER_BUTTON_STATE_PRESSED);
  }
  static void Axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
  static void Frame(void*, wl_pointer*) {}
  static void AxisSource(void*, wl_pointer*, std::uint32_t) {}
  static void AxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
  static void AxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
  static void AxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
  static constexpr wl_pointer_listener kPointer = {.enter = Enter,
                                                   .leave = Leave,
                                                   .motion = Motion,
                                                   .button = Button,
                                                   .axis = Axis,
                                                   .frame = Frame,
                                                   .axis_source = AxisSource,
                                                   .axis_stop = AxisStop,
                                                   .axis_discrete = AxisDiscrete,
                                                   .axis_value120 = AxisValue120};
};

std::unique_ptr<WaylandDisplay> WaylandDisplay::Connect(std::string& problem) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') {
    problem = "WAYLAND_DISPLAY is not set";
    return nullptr;
  }
  std::unique_ptr<WaylandDisplay> display(new WaylandDisplay());
  display->m_display = wl_display_connect(nullptr);
  if (display->m_display == nullptr) {
    problem = std::string("cannot connect to the Wayland display ") + name + ": " +
              std::strerror(errno);
    return nullptr;
  }
  display->m_registry = wl_display_get_registry(display->m_display);
  wl_registry_add_listener(display->m_registry, &WaylandDisplayListeners::kRegistry,
                           display.get());
  // The globals, then the outputs' and the seat's first events.
  if (!display->Roundtrip() || !display->Roundtrip()) {
    problem = "the Wayland display closed the connection";
    return nullptr;
  }
  if (display->m_compositor == nullptr || display->m_shm == nullptr) {
    problem = "the Wayland compositor offers no wl_compositor or wl_shm";
    return nullptr;
  }
  if (display->m_layerShell == nullptr) {
    problem = "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)";
    return nullptr;
  }
  return display;
}

WaylandDisplay::~WaylandDisplay() {
  if (m_cursorSurface != nullptr) wl_surface_destroy(m_cursorSurface);
  if (m_cursorTheme != nullptr) wl_cursor_theme_destroy(m_cursorTheme);
  if (m_pointer != nullptr) wl_pointer_release(m_pointer);
  if (m_seat != nullptr) wl_seat_release(m_seat);
  for (auto it = m_outputs.rbegin(); it != m_outputs.rend(); ++it) {
    if ((*it)->xdgOutput != nullptr) zxdg_output_v1_destroy((*it)->xdgOutput);
    wl_output_release((*it)->output);
  }
  if (m_viewporter != nullptr) wp_viewporter_destroy(m_viewporter);
  if (m_xdgOutputManager != nullptr) zxdg_output_manager_v1_destroy(m_xdgOutputManager);
  if (m_layerShell != nullptr) {
    if (zwlr_layer_shell_v1_get_version(m_layerShell) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
      zwlr_layer_shell_v1_destroy(m_layerShell);
    else
      wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_layerShell));
  }
  if (m_shm != nullptr) wl_shm_destroy(m_shm);
  if (m_compositor != nullptr) wl_compositor_destroy(m_compositor);
  if (m_registry != nullptr) wl_registry_destroy(m_registry);
  if (m_display != nullptr) wl_display_disconnect(m_display);
}

int WaylandDisplay::Fd() const { return wl_display_get_fd(m_display); }

void WaylandDisplay::Global(void* data, wl_registry* registry, std::uint32_t name,
                            const char* interface, std::uint32_t version) {
  auto* self = static_cast<WaylandDisplay*>(data);
  const auto bind = [&](const wl_interface* what, std::uint32_t highest) {
    return wl_registry_bind(registry, name, what, std::min(version, highest));
  };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    self->m_compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    self->m_shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    self->m_layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
  } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
    self->m_xdgOutputManager =
        static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 2));
    for (const std::unique_ptr<Output>& output : self->m_outputs) self->WatchXdgOutput(*output);
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    self->m_viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    self->AddOutput(name, version);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->m_seat == nullptr) {
    self->m_seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
    wl_seat_add_listener(self->m_seat, &WaylandDisplayListeners::kSeat, self);
  }
}

void WaylandDisplay::GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto* self = static_cast<WaylandDisplay*>(data);
  const auto it = std::find_if(self->m_outputs.begin(), self->m_outputs.end(),
                               [name](const auto& output) { return output->name == name; });
  if (it == self->m_outputs.end()) return;
  if ((*it)->xdgOutput != nullptr) zxdg_output_v1_destroy((*it)->xdgOutput);
  wl_output_release((*it)->output);
  self->m_outputs.erase(it);
  if (self->m_outputsChanged) self->m_outputsChanged();
}

void WaylandDisplay::AddOutput(std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<Output>();
  output->name = name;
  output->display = this;
  output->output = static_cast<wl_output*>(
      wl_registry_bind(m_registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 3)));
  wl_output_add_listener(output->output, &WaylandDisplayListeners::kOutput, output.get());
  if (m_xdgOutputManager != nullptr) WatchXdgOutput(*output);
  m_outputs.push_back(std::move(output));
}

void WaylandDisplay::OutputDescribed() {
  if (m_outputsChanged) m_outputsChanged();
}

void WaylandDisplay::WatchXdgOutput(Output& output) {
  if (output.xdgOutput != nullptr) return;
  output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputManager, output.output);
  zxdg_output_v1_add_listener(output.xdgOutput, &WaylandDisplayListeners::kXdgOutput, &output);
}

void WaylandDisplay::OnSeatCapabilities(std::uint32_t capabilities) {
  const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (hasPointer && m_pointer == nullptr) {
    m_pointer = wl_seat_get_pointer(m_seat);
    wl_pointer_add_listener(m_pointer, &WaylandDisplayListeners::kPointer, this);
  } else if (!hasPointer && m_pointer != nullptr) {
    wl_pointer_release(m_pointer);
    m_pointer = nullptr;
  }
}

std::vector<SavedGeometry::Rect> WaylandDisplay::OutputRects() const {
  std::vector<SavedGeometry::Rect> rects;
  rects.reserve(m_outputs.size());
  for (const std::unique_ptr<Output>& output : m_outputs) rects.push_back(output->rect);
  return rects;
}

void WaylandDisplay::SetCursor(std::uint32_t serial, const char* name) {
  if (m_pointer == nullptr) return;
  if (m_cursorTheme == nullptr) {
    const char* size = std::getenv("XCURSOR_SIZE");
    const int pixels = size != nullptr && std::atoi(size) > 0 ? std::atoi(size) : 24;
    m_cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), pixels, m_shm);
    if (m_cursorTheme == nullptr) return;
    m_cursorSurface = wl_compositor_create_surface(m_compositor);
  }
  wl_cursor* cursor = wl_cursor_theme_get_cursor(m_cursorTheme, name);
  if (cursor == nullptr) cursor = wl_cursor_theme_get_cursor(m_cursorTheme, "left_ptr");
  if (cursor == nullptr || cursor->image_count == 0) return;
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (buffer == nullptr) return;
  wl_pointer_set_cursor(m_pointer, serial, m_cursorSurface, static_cast<std::int32_t>(image->hotspot_x),
                        static_cast<std::int32_t>(image->hotspot_y));
  wl_surface_attach(m_cursorSurface, buffer, 0, 0);
  wl_surface_damage(m_cursorSurface, 0, 0, static_cast<std::int32_t>(image->width),
                    static_cast<std::int32_t>(image->height));
  wl_surface_commit(m_cursorSurface);
}

bool WaylandDisplay::DispatchPending() {
  // Reads what is there without blocking (the descriptor was readable), then dispatches.
  if (wl_display_prepare_read(m_display) == 0) {
    if (wl_display_read_events(m_display) != 0) return false;
  }
  return wl_display_dispatch_pending(m_display) >= 0;
}

bool WaylandDisplay::Flush() {
  return wl_display_flush(m_display) >= 0 || errno == EAGAIN;
}

bool WaylandDisplay::Roundtrip() { return wl_display_roundtrip(m_display) >= 0; }

}  // namespace zentaline
