#include "frame_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zentaline {

// The engine's host for the steps of one frame: a step's paint only records where it would
// have copied the image; reloads and renders go to the real host.
class FrameClock::Recorder final : public ScrollHost {
 public:
  Recorder(ScrollHost& host, std::optional<Position>& painted) : m_host(host), m_painted(painted) {}
  void Paint(std::int32_t x, std::int32_t y) override { m_painted = Position{x, y}; }
  void LoadMessageText() override { m_host.LoadMessageText(); }
  void RenderText() override { m_host.RenderText(); }
  std::size_t LineCount() const override { return m_host.LineCount(); }

 private:
  ScrollHost& m_host;
  std::optional<Position>& m_painted;
};

void FrameClock::Restart() { m_running = false; }

void FrameClock::Skip() {
  m_running = false;
  m_invalid = true;
}

void FrameClock::Invalidate() { m_invalid = true; }

std::optional<FrameClock::Position> FrameClock::Frame(std::int64_t timeNs,
                                                      std::int32_t drawInterval,
                                                      const std::function<ClientSize()>& client,
                                                      ScrollEngine& engine, ScrollHost& host) {
  // Below one millisecond the classic loop runs as fast as it can; here one step a
  // millisecond is the fastest.
  const std::int64_t intervalNs = std::int64_t{std::max(drawInterval, 1)} * 1'000'000;
  if (!m_running || intervalNs != m_intervalNs || timeNs < m_lastFrame ||
      timeNs - m_lastFrame > kMaxFrameGapNs) {
    m_running = true;
    m_base = timeNs;
    m_intervalNs = intervalNs;
    m_stepsInBase = 0;
  }
  m_lastFrame = timeNs;

  const std::int64_t due = (timeNs - m_base) / intervalNs + 1;
  Recorder recorder(host, m_painted);
  while (m_stepsInBase < due) {
    // Counted first, so that a step that throws is not run again at the next frame.
    ++m_stepsInBase;
    ++m_stepsRun;
    const ClientSize size = client();
    engine.Step(size.width, size.height, recorder);
  }
  if (!m_painted) return std::nullopt;

  const std::int64_t elapsedInStep = (timeNs - m_base) - (m_stepsInBase - 1) * intervalNs;
  const Position shown = PartWay(elapsedInStep, intervalNs, engine).value_or(*m_painted);
  const ClientSize size = client();
  if (!m_invalid && m_presented == shown && m_presentedClient == size) return std::nullopt;
  m_invalid = false;
  m_presented = shown;
  m_presentedClient = size;
  return shown;
}

std::optional<FrameClock::Position> FrameClock::PartWay(std::int64_t elapsedInStep,
                                                        std::int64_t intervalNs,
                                                        const ScrollEngine& engine) const {
  const std::int64_t move = engine.MovePix;
  if (std::llabs(move) < 2 || elapsedInStep <= 0) return std::nullopt;
  std::int64_t dx = 0;
  std::int64_t dy = 0;
  switch (engine.ScrollDir) {
    case kScrollLeft: dx = -move; break;
    case kScrollRight: dx = move; break;
    case kScrollDown: dy = move; break;
    case kScrollUp: dy = -move; break;
    default: return std::nullopt;
  }
  // Only toward a plain step: after a wrap (which may also have changed the line) the
  // engine stands elsewhere, and the image it shows next may be another one.
  const Position painted = *m_painted;
  if (std::int64_t{engine.PosX} - painted.x != dx || std::int64_t{engine.PosY} - painted.y != dy)
    return std::nullopt;
  const double share = static_cast<double>(elapsedInStep) / static_cast<double>(intervalNs);
  const auto along = [share](std::int64_t delta) -> std::int64_t {
    if (delta == 0) return 0;
    // Whole pixels, never reaching the next step's position.
    const auto part = static_cast<std::int64_t>(std::trunc(share * static_cast<double>(delta)));
    const std::int64_t limit = std::llabs(delta) - 1;
    return std::clamp(part, -limit, limit);
  };
  return Position{static_cast<std::int32_t>(painted.x + along(dx)),
                  static_cast<std::int32_t>(painted.y + along(dy))};
}

}  // namespace zentaline
