#pragma once

#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentaline::platform {

// The pixels of an image that are not the key colour, as rows of runs: consecutive rows
// with the same runs form one band. Built once per image; Cut() gives the rectangles of the
// part inside an area, in the band order a YX-banded X Shape region needs.
class ShapeMask {
 public:
  struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
  };

  ShapeMask() = default;
  // `keyRgb`: 0x00RRGGBB; the image is read as 32-bit pixels (RGB32 or ARGB32 formats).
  ShapeMask(const QImage& image, std::uint32_t keyRgb);

  // The mask's rectangles inside `area` (image coordinates), cut to it.
  std::vector<Rect> Cut(const QRect& area) const;
  bool Empty() const { return m_runs.empty(); }
  std::size_t BandCount() const { return m_bands.size(); }

 private:
  struct Run {
    int x, width;
  };
  struct Band {
    int y, height;
    std::size_t first, count;  // its runs in m_runs, left to right
  };
  std::vector<Run> m_runs;
  std::vector<Band> m_bands;
};

}  // namespace zentaline::platform
