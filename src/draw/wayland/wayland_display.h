#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "saved_geometry.h"

struct wl_compositor;
struct wl_cursor_theme;
struct wl_display;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct wp_viewporter;

// The connection to a Wayland compositor and its globals: compositor, shm, layer shell,
// viewporter where there is one, outputs with their places in the desktop's layout (xdg-output), and the seat's pointer
// with its cursor. It reads no event itself: the owner dispatches when the connection's
// descriptor is readable. Objects are destroyed in reverse order of creation.
namespace zentaline {

// What the pointer does over a surface of ours, in surface coordinates.
class PointerListener {
 public:
  virtual void PointerEnter(std::uint32_t serial, double x, double y) = 0;
  virtual void PointerLeave() = 0;
  virtual void PointerMotion(double x, double y) = 0;
  virtual void PointerButton(std::uint32_t button, bool pressed) = 0;

 protected:
  ~PointerListener() = default;
};

class WaylandDisplay {
 public:
  struct Output {
    WaylandDisplay* display = nullptr;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    std::uint32_t name = 0;
    // The logical rectangle in the layout; the mode's size until xdg-output tells.
    SavedGeometry::Rect rect;
  };

  // Connects to WAYLAND_DISPLAY and reads the globals and every output's place. Nothing
  // when there is no compositor or when it offers no layer shell (`problem` says which).
  static std::unique_ptr<WaylandDisplay> Connect(std::string& problem);
  ~WaylandDisplay();
  WaylandDisplay(const WaylandDisplay&) = delete;
  WaylandDisplay& operator=(const WaylandDisplay&) = delete;

  wl_display* Display() const { return m_display; }
  int Fd() const;
  wl_compositor* Compositor() const { return m_compositor; }
  wl_shm* Shm() const { return m_shm; }
  zwlr_layer_shell_v1* LayerShell() const { return m_layerShell; }
  // nullptr when the compositor cannot crop and scale buffers.
  wp_viewporter* Viewporter() const { return m_viewporter; }
  // The outputs' rectangles in the layout, and the output of each, in the same order.
  std::vector<SavedGeometry::Rect> OutputRects() const;
  wl_output* OutputAt(std::size_t index) const { return m_outputs.at(index)->output; }

  // Pointer events of our surfaces go to `listener` (nullptr: nowhere).
  void SetPointerListener(PointerListener* listener) { m_pointerListener = listener; }
  // Shows the named cursor of the theme (for example "left_ptr", "sb_h_double_arrow")
  // while the pointer is on our surface since `serial`.
  void SetCursor(std::uint32_t serial, const char* name);
  // Called after an output went, or came or changed and is described in full.
  void SetOutputsChanged(std::function<void()> changed) { m_outputsChanged = std::move(changed); }

  // Reads and dispatches what the compositor sent; false once the connection is lost.
  bool DispatchPending();
  // Sends what is queued; false once the connection is lost.
  bool Flush();
  bool Roundtrip();

 private:
  WaylandDisplay() = default;

  static void Global(void* data, wl_registry* registry, std::uint32_t name,
                     const char* interface, std::uint32_t version);
  static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
  void AddOutput(std::uint32_t name, std::uint32_t version);
  void WatchXdgOutput(Output& output);
  void OutputDescribed();
  void OnSeatCapabilities(std::uint32_t capabilities);

  wl_display* m_display = nullptr;
  wl_registry* m_registry = nullptr;
  wl_compositor* m_compositor = nullptr;
  wl_shm* m_shm = nullptr;
  zwlr_layer_shell_v1* m_layerShell = nullptr;
  zxdg_output_manager_v1* m_xdgOutputManager = nullptr;
  wp_viewporter* m_viewporter = nullptr;
  wl_seat* m_seat = nullptr;
  wl_pointer* m_pointer = nullptr;
  wl_cursor_theme* m_cursorTheme = nullptr;
  wl_surface* m_cursorSurface = nullptr;
  // Each output on the heap: its listeners keep their data while the list changes.
  std::vector<std::unique_ptr<Output>> m_outputs;
  PointerListener* m_pointerListener = nullptr;
  std::function<void()> m_outputsChanged;

  friend struct WaylandDisplayListeners;
};

}  // namespace zentaline
