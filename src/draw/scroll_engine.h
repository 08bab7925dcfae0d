#pragma once

#include <cstddef>
#include <cstdint>

// The scroll engine of the caption window: where the rendered image stands, how it moves
// at each pacing tick, when the line changes and when the text is reloaded. It does not
// draw, render or read files: it asks its host to do that at the right moments.
namespace zentaline {

// What the engine needs from the caption window during one step.
class ScrollHost {
 public:
  // Copies the whole rendered image onto the window with its top-left corner at (x, y);
  // whatever earlier copies left outside it shows the window colour again.
  virtual void Paint(std::int32_t x, std::int32_t y) = 0;
  // Rebuilds the window's message lines (the engine clears ReloadPending and
  // SourceChangePending afterwards).
  virtual void LoadMessageText() = 0;
  // Renders the current text and hands the result to ScrollEngine::AcceptRender.
  virtual void RenderText() = 0;
  // The number of message lines the window holds now.
  virtual std::size_t LineCount() const = 0;

 protected:
  ~ScrollHost() = default;
};

enum ScrollDirection : std::int32_t {
  kScrollLeft = 0,
  kScrollRight = 1,
  kScrollDown = 2,
  kScrollUp = 3,
};

// True for the one-line layout (directions below 2, negative ones included).
inline bool IsHorizontalLayout(std::int32_t scrollDir) { return scrollDir < 2; }

class ScrollEngine {
 public:
  // Client coordinates of the image's top-left corner.
  std::int32_t PosX = 0;
  std::int32_t PosY = 0;
  // Current line (one-line layout) and the passes it has made.
  std::int32_t LineIndex = 0;
  std::int32_t PassCount = 0;
  // Size of the rendered text block, and the point size of the font it was rendered
  // with (the extra margin of the left-hand wrap); set by AcceptRender.
  std::int32_t TextWidth = 0;
  std::int32_t TextHeight = 0;
  std::int32_t FontSize = 0;
  // Scroll settings (LoadScrollSettings writes them).
  std::int32_t ScrollDir = 0;
  std::int32_t MovePix = 1;
  std::int32_t LineChgCount = 1;
  // Set by the change timer; the next end of the list or block reloads the text.
  bool ReloadPending = false;
  // Set when the settings name another text source: the end of the pass on the screen
  // (of the line, or of the block) loads it and starts at its first line, however many
  // lines or passes the old text had left.
  bool SourceChangePending = false;

  // Takes the size of a new rendering and the point size of its font.
  void AcceptRender(std::int32_t textWidth, std::int32_t textHeight, std::int32_t fontSize);

  // Places the image just outside the client area, on the side it enters from.
  void PlaceInitially(std::int32_t clientWidth, std::int32_t clientHeight);

  // One pacing tick: paints at the current position, then moves, and on a wrap advances
  // the line or restarts the block (reloading and re-rendering through the host).
  void Step(std::int32_t clientWidth, std::int32_t clientHeight, ScrollHost& host);

  // LineIndex if it names one of `lineCount` lines, else 0 (also for an empty list).
  std::size_t ValidLineIndex(std::size_t lineCount) const;

 private:
  void LineAdvance(ScrollHost& host);
  void BlockRestart(ScrollHost& host);
  void Reload(ScrollHost& host);
};

}  // namespace zentaline
