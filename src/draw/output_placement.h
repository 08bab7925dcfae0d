#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "saved_geometry.h"

// Where a caption window stands on a desktop made of outputs, each with its rectangle in
// the desktop's layout (a Wayland compositor's logical coordinates). A surface that a
// compositor places by anchors and margins lives on one output; this turns a position in
// the layout into that output and the margins within it, and back. Plain arithmetic.
namespace zentaline {

struct OutputPlacement {
  std::size_t output = 0;
  // The window's top-left corner relative to the output's.
  std::int32_t marginLeft = 0;
  std::int32_t marginTop = 0;
  // Where the window stands in the layout.
  SavedGeometry::Rect placed;
};

// The output that holds the window's top-left corner, with the window where it is asked.
// A corner on no output goes to the nearest output (the first of equally near ones),
// moved as little as keeps the window on it, or at its left or top edge when the window
// is larger than it. Nothing when there are no outputs.
std::optional<OutputPlacement> PlaceOnOutputs(const std::vector<SavedGeometry::Rect>& outputs,
                                              const SavedGeometry::Rect& window);

// The bounding box of all outputs (the empty rectangle when there are none).
SavedGeometry::Rect LayoutBounds(const std::vector<SavedGeometry::Rect>& outputs);

}  // namespace zentaline
