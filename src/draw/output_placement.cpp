#include "output_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zentaline {
namespace {

bool Holds(const SavedGeometry::Rect& output, std::int64_t x, std::int64_t y) {
  return output.width > 0 && output.height > 0 && x >= output.x &&
         x < std::int64_t{output.x} + output.width && y >= output.y &&
         y < std::int64_t{output.y} + output.height;
}

// How far the point lies outside the rectangle along one axis.
std::int64_t Outside(std::int64_t at, std::int64_t start, std::int64_t length) {
  if (at < start) return start - at;
  const std::int64_t last = start + std::max<std::int64_t>(length, 1) - 1;
  return at > last ? at - last : 0;
}

// The start that keeps [start, start+size) on [low, low+length) with the least move.
std::int32_t Pull(std::int32_t start, std::int32_t size, std::int32_t low, std::int32_t length) {
  const std::int64_t high = std::max<std::int64_t>(low, std::int64_t{low} + length - size);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(start, low, high));
}

}  // namespace

std::optional<OutputPlacement> PlaceOnOutputs(const std::vector<SavedGeometry::Rect>& outputs,
                                              const SavedGeometry::Rect& window) {
  if (outputs.empty()) return std::nullopt;
  std::size_t chosen = outputs.size();
  for (std::size_t i = 0; i < outputs.size() && chosen == outputs.size(); ++i) {
    if (Holds(outputs[i], window.x, window.y)) chosen = i;
  }
  SavedGeometry::Rect placed = window;
  if (chosen == outputs.size()) {
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const SavedGeometry::Rect& o = outputs[i];
      const std::int64_t dx = Outside(window.x, o.x, o.width);
      const std::int64_t dy = Outside(window.y, o.y, o.height);
      const std::int64_t distance = dx * dx + dy * dy;
      if (distance < best) {
        best = distance;
        chosen = i;
      }
    }
    const SavedGeometry::Rect& o = outputs[chosen];
    placed.x = Pull(window.x, window.width, o.x, o.width);
    placed.y = Pull(window.y, window.height, o.y, o.height);
  }
  const SavedGeometry::Rect& o = outputs[chosen];
  return OutputPlacement{.output = chosen,
                         .marginLeft = placed.x - o.x,
                         .marginTop = placed.y - o.y,
                         .placed = placed};
}

SavedGeometry::Rect LayoutBounds(const std::vector<SavedGeometry::Rect>& outputs) {
  if (outputs.empty()) return {};
  std::int64_t left = outputs.front().x, top = outputs.front().y;
  std::int64_t right = left + outputs.front().width, bottom = top + outputs.front().height;
  for (const SavedGeometry::Rect& o : outputs) {
    left = std::min<std::int64_t>(left, o.x);
    top = std::min<std::int64_t>(top, o.y);
    right = std::max<std::int64_t>(right, std::int64_t{o.x} + o.width);
    bottom = std::max<std::int64_t>(bottom, std::int64_t{o.y} + o.height);
  }
  return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
          static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

}  // namespace zentaline
