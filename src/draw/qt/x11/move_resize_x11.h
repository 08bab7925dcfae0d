#pragma once

#include "window_connection_x11.h"

#include <QPoint>

namespace zentaline::platform {

// Drags of the caption window handed to the window manager (_NET_WM_MOVERESIZE).

// Hands a move (edge 0) or a resize along one edge (Qt::Edge) that the left button started
// at `rootPointer` to the window manager. False when no window manager supports it.
bool StartSystemMoveResize(const WindowConnectionX11& x, QPoint rootPointer, int edge);
// Withdraws a move or resize handed to the window manager that has not ended.
void CancelSystemMoveResize(const WindowConnectionX11& x);
// Whether the left button is held, as the X server has it now.
bool LeftButtonDown(const WindowConnectionX11& x);

}  // namespace zentaline::platform
