#pragma once

#include <cstdint>

// Which part of the borderless caption window a point is on: the edges resize it, the
// rest moves it.
namespace zentaline {

enum HitCode : std::int32_t {
  HTCAPTION = 2,
  HTLEFT = 10,
  HTRIGHT = 11,
  HTTOP = 12,
  HTBOTTOM = 15,
};

// (x, y) in client coordinates; the sizes are the window's outer size. Tested in the
// order left, right, top, bottom, so corners resize along one axis only.
HitCode WMNCHitTest(std::int32_t x, std::int32_t y, std::int32_t outerWidth,
                    std::int32_t outerHeight);

}  // namespace zentaline
