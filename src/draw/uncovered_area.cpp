#include "uncovered_area.h"

#include <algorithm>

namespace zentaline {
namespace {

// Edges in 64 bits: a position near the 32-bit limits plus an image size does not overflow.
struct Box {
  std::int64_t left, top, right, bottom;
  bool Empty() const { return right <= left || bottom <= top; }
};

Box Intersect(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Only boxes inside the client area are turned back, so their edges fit 32 bits.
UncoveredArea::Rect ToRect(const Box& box) {
  return {static_cast<std::int32_t>(box.left), static_cast<std::int32_t>(box.top),
          static_cast<std::int32_t>(box.right - box.left),
          static_cast<std::int32_t>(box.bottom - box.top)};
}

Box ToBox(const UncoveredArea::Rect& rect) {
  return {rect.x, rect.y, std::int64_t{rect.x} + rect.width, std::int64_t{rect.y} + rect.height};
}

}  // namespace

UncoveredArea::Strips UncoveredArea::Present(std::int32_t clientWidth, std::int32_t clientHeight,
                                             std::int32_t x, std::int32_t y,
                                             std::int32_t imageWidth, std::int32_t imageHeight) {
  const Box client{0, 0, std::max(clientWidth, 0), std::max(clientHeight, 0)};
  const Box image =
      Intersect(client, {x, y, std::int64_t{x} + std::max(imageWidth, 0),
                         std::int64_t{y} + std::max(imageHeight, 0)});
  // A client area that has shrunk since keeps only its own part of what was stale.
  const Box stale = Intersect(client, m_all ? client : ToBox(m_stale));
  m_all = false;
  m_stale = image.Empty() ? Rect{} : ToRect(image);

  Strips strips;
  if (stale.Empty()) return strips;
  if (image.Empty() || Intersect(stale, image).Empty()) {
    strips.Add(ToRect(stale));
    return strips;
  }
  // Above and below the image across the whole stale width, then beside it in between.
  const Box above{stale.left, stale.top, stale.right, std::min(stale.bottom, image.top)};
  const Box below{stale.left, std::max(stale.top, image.bottom), stale.right, stale.bottom};
  const std::int64_t top = std::max(stale.top, image.top);
  const std::int64_t bottom = std::min(stale.bottom, image.bottom);
  const Box left{stale.left, top, std::min(stale.right, image.left), bottom};
  const Box right{std::max(stale.left, image.right), top, stale.right, bottom};
  for (const Box& box : {above, below, left, right})
    if (!box.Empty()) strips.Add(ToRect(box));
  return strips;
}

}  // namespace zentaline
