#include "hit_test.h"

namespace zentaline {

HitCode WMNCHitTest(std::int32_t x, std::int32_t y, std::int32_t outerWidth,
                    std::int32_t outerHeight) {
  // 64 bits: a size near the 32-bit minimum must not wrap when 3 is taken off.
  if (x < 2) return HTLEFT;
  if (std::int64_t{x} > std::int64_t{outerWidth} - 3) return HTRIGHT;
  if (y < 2) return HTTOP;
  if (std::int64_t{y} > std::int64_t{outerHeight} - 3) return HTBOTTOM;
  return HTCAPTION;
}

}  // namespace zentaline
