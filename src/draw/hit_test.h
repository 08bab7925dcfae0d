#pragma once

#include <cstdint>

#include "saved_geometry.h"

// Which part of the borderless caption window a point is on: the edges whose size the
// user sets resize it, the rest moves it.
namespace zentaline {

enum HitCode : std::int32_t {
  HTCAPTION = 2,
  HTLEFT = 10,
  HTRIGHT = 11,
  HTTOP = 12,
  HTBOTTOM = 15,
};

// (x, y) in client coordinates; the sizes are the window's outer size. Tested in the
// order left, right, top, bottom, so corners resize along one axis only. In the one-line
// layout the height follows the text, so its top and bottom edges move the window as its
// inside does.
HitCode WMNCHitTest(std::int32_t x, std::int32_t y, std::int32_t outerWidth,
                    std::int32_t outerHeight, bool oneLineLayout);

// The window's geometry while a drag that began on `code` has moved the pointer by (dx, dy)
// from where it started, the window standing at `start` then: a move takes the place, an
// edge moves that edge alone and keeps the window at least 1 pixel wide and high. What
// the drag does not move is as in `current` (a render may have changed the size meanwhile).
SavedGeometry::Rect DraggedGeometry(HitCode code, const SavedGeometry::Rect& start,
                                    std::int32_t dx, std::int32_t dy,
                                    SavedGeometry::Rect current);

}  // namespace zentaline
