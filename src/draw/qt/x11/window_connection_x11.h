#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace zentaline::platform {

// The X protocol's range of window coordinates and sizes (16 bits).
inline constexpr int kMinCoordinate = -32768;
inline constexpr int kMaxCoordinate = 32767;

// The caption window on the application's X connection: the window Qt created (never
// re-created), its root, screen and depth. Every X11 piece of the caption window works on
// one of these; without an X connection (another Qt platform) `connection` is null and
// each piece does nothing.
struct WindowConnectionX11 {
  xcb_connection_t* connection = nullptr;
  xcb_window_t window = 0;
  xcb_window_t root = 0;
  int screen = 0;
  std::uint8_t depth = 24;

  // Reads the window's root and depth from the server (one round trip).
  static WindowConnectionX11 ForWindow(xcb_window_t window);
  // The atom named `name` (one round trip).
  xcb_atom_t Atom(const char* name) const;
};

}  // namespace zentaline::platform
