#include "scroll_engine.h"

#include <algorithm>
#include <limits>

namespace zentaline {

namespace {

// Positions and counters are computed in 64 bits and saturated into 32, so that any
// movepix (huge, negative) moves the image without overflow.
std::int32_t Saturate(std::int64_t value) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void ScrollEngine::AcceptRender(std::int32_t textWidth, std::int32_t textHeight,
                                std::int32_t fontSize) {
  TextWidth = textWidth;
  TextHeight = textHeight;
  FontSize = fontSize;
}

void ScrollEngine::PlaceInitially(std::int32_t clientWidth, std::int32_t clientHeight) {
  switch (ScrollDir) {
    case kScrollLeft:
      PosX = clientWidth;
      PosY = 0;
      break;
    case kScrollRight:
      PosX = Saturate(-std::int64_t{TextWidth});
      PosY = 0;
      break;
    case kScrollDown:
      PosX = 0;
      PosY = Saturate(-std::int64_t{TextHeight});
      break;
    case kScrollUp:
      PosX = 0;
      PosY = clientHeight;
      break;
    default:
      break;
  }
}

void ScrollEngine::Step(std::int32_t clientWidth, std::int32_t clientHeight, ScrollHost& host) {
  host.Paint(PosX, PosY);
  switch (ScrollDir) {
    case kScrollLeft:
      PosX = Saturate(std::int64_t{PosX} - MovePix);
      // The image leaves only after a further margin of the font's point size in pixels.
      if (std::int64_t{PosX} < -(std::int64_t{FontSize} + TextWidth)) {
        PosX = clientWidth;
        LineAdvance(host);
      }
      break;
    case kScrollRight:
      PosX = Saturate(std::int64_t{PosX} + MovePix);
      if (PosX > clientWidth) {
        // The width of the line that has just left, whatever the next one measures.
        PosX = Saturate(-std::int64_t{TextWidth});
        LineAdvance(host);
      }
      break;
    case kScrollDown:
      PosY = Saturate(std::int64_t{PosY} + MovePix);
      if (PosY > clientHeight) {
        PosY = Saturate(-std::int64_t{TextHeight});
        BlockRestart(host);
      }
      break;
    case kScrollUp:
      PosY = Saturate(std::int64_t{PosY} - MovePix);
      if (std::int64_t{PosY} < -std::int64_t{TextHeight}) {
        PosY = clientHeight;
        BlockRestart(host);
      }
      break;
    default:
      break;
  }
}

void ScrollEngine::LineAdvance(ScrollHost& host) {
  PassCount = Saturate(std::int64_t{PassCount} + 1);
  if (SourceChangePending) {
    LineIndex = 0;
    Reload(host);
  } else {
    if (PassCount < LineChgCount) return;
    LineIndex = Saturate(std::int64_t{LineIndex} + 1);
    if (std::int64_t{LineIndex} > static_cast<std::int64_t>(host.LineCount()) - 1) {
      LineIndex = 0;
      if (ReloadPending) Reload(host);
    }
  }
  host.RenderText();
  PassCount = 0;
}

void ScrollEngine::BlockRestart(ScrollHost& host) {
  if (ReloadPending || SourceChangePending) Reload(host);
  host.RenderText();
}

// One load serves both: the new source's text is also the file read anew.
void ScrollEngine::Reload(ScrollHost& host) {
  host.LoadMessageText();
  ReloadPending = false;
  SourceChangePending = false;
}

std::size_t ScrollEngine::ValidLineIndex(std::size_t lineCount) const {
  if (LineIndex < 0 || static_cast<std::size_t>(LineIndex) >= lineCount) return 0;
  return static_cast<std::size_t>(LineIndex);
}

}  // namespace zentaline
