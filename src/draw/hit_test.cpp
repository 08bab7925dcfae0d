#include "hit_test.h"

#include <algorithm>

namespace zentaline {

HitCode WMNCHitTest(std::int32_t x, std::int32_t y, std::int32_t outerWidth,
                    std::int32_t outerHeight, bool oneLineLayout) {
  // 64 bits: a size near the 32-bit minimum must not wrap when 3 is taken off.
  if (x < 2) return HTLEFT;
  if (std::int64_t{x} > std::int64_t{outerWidth} - 3) return HTRIGHT;
  if (oneLineLayout) return HTCAPTION;
  if (y < 2) return HTTOP;
  if (std::int64_t{y} > std::int64_t{outerHeight} - 3) return HTBOTTOM;
  return HTCAPTION;
}

SavedGeometry::Rect DraggedGeometry(HitCode code, const SavedGeometry::Rect& start,
                                    std::int32_t dx, std::int32_t dy,
                                    SavedGeometry::Rect current) {
  const std::int32_t right = current.x + current.width;
  const std::int32_t bottom = current.y + current.height;
  switch (code) {
    case HTCAPTION:
      current.x = start.x + dx;
      current.y = start.y + dy;
      break;
    case HTLEFT:
      current.x = std::min(start.x + dx, right - 1);
      current.width = right - current.x;
      break;
    case HTRIGHT:
      current.width = std::max(1, start.width + dx);
      break;
    case HTTOP:
      current.y = std::min(start.y + dy, bottom - 1);
      current.height = bottom - current.y;
      break;
    case HTBOTTOM:
      current.height = std::max(1, start.height + dy);
      break;
  }
  return current;
}

}  // namespace zentaline
