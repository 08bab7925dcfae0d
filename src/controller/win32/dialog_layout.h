#pragma once

#include <windows.h>

#include <span>

namespace zentaline::controller {

// The place of one control in a dialog, in pixels of a 96-dpi screen, relative to the
// dialog's client area. A width of 0 sizes the control to its text (a label).
struct ControlPlace {
  int id;
  int left, top, width, height;
};

// Gives the dialog the client size and each control the place of the tables, scaled to
// the screen's resolution, and centres the dialog on the screen. The resource template
// only comes close to these places, as dialog units follow the dialog font's metrics.
void PlaceDialog(HWND dialog, int clientWidth, int clientHeight,
                 std::span<const ControlPlace> places);

}  // namespace zentaline::controller
