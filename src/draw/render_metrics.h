#pragma once

#include <cstdint>
#include <optional>

#include "window_settings.h"

// What a rendering of the caption text tells the form, whichever renderer made it.
namespace zentaline {

struct RenderMetrics {
  std::int32_t textWidth = 0;
  std::int32_t textHeight = 0;
  std::int32_t fontSize = 0;  // the point size rendered with (for ScrollEngine::AcceptRender)
  // One-line layout: the window's outer height becomes this.
  std::optional<std::int32_t> outerHeight;
  // Column layout: the window is widened to at least this outer width.
  std::optional<std::int32_t> minOuterWidth;
};

// What a rendering does to the window: the one-line layout sets its outer height to the
// text height; the column layout widens a window narrower than the text.
void ApplyRenderGeometry(const RenderMetrics& result, CaptionWindowPort& port);

}  // namespace zentaline
