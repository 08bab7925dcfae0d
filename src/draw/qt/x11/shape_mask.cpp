#include "shape_mask.h"

#include <algorithm>

namespace zentaline::platform {

ShapeMask::ShapeMask(const QImage& image, std::uint32_t keyRgb) {
  std::vector<Run> row;
  for (int y = 0; y < image.height(); ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    row.clear();
    for (int x = 0; x < image.width();) {
      if ((in[x] & 0xFFFFFF) == keyRgb) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < image.width() && (in[x] & 0xFFFFFF) != keyRgb) ++x;
      row.push_back({from, x - from});
    }
    if (!m_bands.empty()) {
      Band& last = m_bands.back();
      const bool same =
          last.count == row.size() &&
          std::equal(row.begin(), row.end(), m_runs.begin() + static_cast<std::ptrdiff_t>(last.first),
                     [](const Run& a, const Run& b) { return a.x == b.x && a.width == b.width; });
      if (same) {
        ++last.height;
        continue;
      }
    }
    m_bands.push_back({y, 1, m_runs.size(), row.size()});
    m_runs.insert(m_runs.end(), row.begin(), row.end());
  }
  m_runs.shrink_to_fit();
  m_bands.shrink_to_fit();
}

std::vector<ShapeMask::Rect> ShapeMask::Cut(const QRect& area) const {
  std::vector<Rect> rects;
  if (area.isEmpty()) return rects;
  const long long areaTop = area.y();
  const long long areaBottom = areaTop + area.height();
  const long long areaLeft = area.x();
  const long long areaRight = areaLeft + area.width();
  // Bands and runs are sorted and do not overlap: the first that reaches into the area is
  // found by bisection, so the cost follows what lies inside it, not the image.
  auto band = std::partition_point(m_bands.begin(), m_bands.end(), [&](const Band& b) {
    return b.y + b.height <= areaTop;
  });
  for (; band != m_bands.end() && band->y < areaBottom; ++band) {
    const long long top = std::max<long long>(band->y, areaTop);
    const long long bottom = std::min<long long>(band->y + band->height, areaBottom);
    const auto first = m_runs.begin() + static_cast<std::ptrdiff_t>(band->first);
    const auto last = first + static_cast<std::ptrdiff_t>(band->count);
    for (auto run = std::partition_point(first, last,
                                         [&](const Run& r) { return r.x + r.width <= areaLeft; });
         run != last && run->x < areaRight; ++run) {
      const long long left = std::max<long long>(run->x, areaLeft);
      const long long right = std::min<long long>(run->x + run->width, areaRight);
      rects.push_back({int(left), int(top), int(right - left), int(bottom - top)});
    }
  }
  return rects;
}

}  // namespace zentaline::platform
