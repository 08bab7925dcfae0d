#pragma once

#include "window_connection_x11.h"

#include <QRect>

namespace zentaline::platform {

// The caption window's geometry as the X server has it, and one request to change it.

// Position of the window on the screen and its size.
QRect ServerGeometry(const WindowConnectionX11& x);
// Whether the window is mapped (a window manager, if any, has shown it).
bool Mapped(const WindowConnectionX11& x);
// Asks for `target` (root coordinates, client size) in one request and waits, bounded, for
// the X server's outcome, which it returns: the target, or a changed geometry that has held
// for a while, or whatever stands when the wait ends. Off X, the target itself.
QRect RequestGeometry(const WindowConnectionX11& x, const QRect& target);

}  // namespace zentaline::platform
