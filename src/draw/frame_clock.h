#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "scroll_engine.h"

// Smooth motion: drives the scroll engine from display frames instead of pacing ticks. At
// each frame it runs, in whole steps, every step due by the frame's time (one step per
// drawInterval milliseconds since its time base, the first at the base), so that passes,
// wraps, line changes and reloads happen at the same step numbers and positions as with one
// step per tick; then it names the one position to present: that of the last step, or, for
// movepix of 2 or more, the whole-pixel position part-way to the next plain step.
//
// The time base starts at the first frame, and again after Restart (a load changed the
// scroll settings), after a frame gap longer than kMaxFrameGapNs, after Skip (the window
// was not drawn) and when the interval changes: a backlog is never fast-forwarded. It knows
// nothing of windows or threads; the caption window's form feeds it frame times.
namespace zentaline {

class FrameClock {
 public:
  struct Position {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Position&) const = default;
  };
  struct ClientSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const ClientSize&) const = default;
  };

  // Frames further apart than this restart the time base rather than catch up.
  static constexpr std::int64_t kMaxFrameGapNs = 100'000'000;

  // The time base starts anew at the next frame.
  void Restart();
  // The window was not drawn at a frame (hidden, unmapped): the next frame restarts the
  // time base and presents whatever the position.
  void Skip();
  // The next frame presents even if the position has not changed (a new image, an
  // expose).
  void Invalidate();

  // One frame at `timeNs` (steady clock): runs the due steps on `engine` through `host`,
  // whose Paint only records the position here; `client` gives the client size at each
  // step. Returns the position to present, or nothing when the window shows it already.
  std::optional<Position> Frame(std::int64_t timeNs, std::int32_t drawInterval,
                                const std::function<ClientSize()>& client,
                                ScrollEngine& engine, ScrollHost& host);

  // Steps run since the start, over every time base.
  std::int64_t StepsRun() const { return m_stepsRun; }

 private:
  class Recorder;

  std::optional<Position> PartWay(std::int64_t elapsedInStep, std::int64_t intervalNs,
                                  const ScrollEngine& engine) const;

  bool m_running = false;
  std::int64_t m_base = 0;
  std::int64_t m_intervalNs = 0;
  std::int64_t m_lastFrame = 0;
  std::int64_t m_stepsInBase = 0;
  std::int64_t m_stepsRun = 0;
  // Where the last step painted, and what the window shows.
  std::optional<Position> m_painted;
  std::optional<Position> m_presented;
  ClientSize m_presentedClient;
  bool m_invalid = true;
};

}  // namespace zentaline
