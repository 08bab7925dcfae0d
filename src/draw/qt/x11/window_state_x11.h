#pragma once

#include "window_connection_x11.h"

namespace zentaline::platform {

// The caption window's EWMH state, set on the existing window (never re-created).

// Marks the window as having no taskbar entry; call before the window is first shown.
void SetSkipTaskbar(const WindowConnectionX11& x);
// Adds or removes _NET_WM_STATE_ABOVE. `shown`: show() has been called for the window, so a
// window manager manages it (or is about to) and must be asked by message; `mapped`: the
// server has the window mapped.
void SetStayOnTop(const WindowConnectionX11& x, bool on, bool shown, bool mapped);
// Whether the running window manager lists `atom` in _NET_SUPPORTED.
bool WindowManagerSupports(const WindowConnectionX11& x, xcb_atom_t atom);

}  // namespace zentaline::platform
