#include "frame_source.h"

#include <chrono>

namespace zentaline {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point FromNs(std::int64_t ns) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

}  // namespace

std::int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

void NotifiedFrameSource::FrameArrived(std::int64_t timeNs) {
  const std::lock_guard lock(m_mutex);
  ++m_frames;
  m_time = timeNs;
  m_changed.notify_all();
}

std::int64_t NotifiedFrameSource::WaitForFrame() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_interrupted || m_frames != m_seen; });
  if (m_interrupted) return SteadyNowNs();
  m_seen = m_frames;
  return m_time;
}

void NotifiedFrameSource::Interrupt() {
  const std::lock_guard lock(m_mutex);
  m_interrupted = true;
  m_changed.notify_all();
}

PeriodicFrameSource::PeriodicFrameSource(std::int64_t periodNs)
    : m_period(periodNs > 0 ? periodNs : kDefaultFramePeriodNs) {}

std::int64_t PeriodicFrameSource::WaitForFrame() {
  const std::int64_t now = SteadyNowNs();
  if (m_next == 0) m_next = now + m_period;
  // Frames missed (the thread was held up) are skipped, not caught up one by one.
  if (m_next <= now) m_next += ((now - m_next) / m_period + 1) * m_period;
  std::unique_lock lock(m_mutex);
  // An absolute deadline on the steady clock.
  m_changed.wait_until(lock, FromNs(m_next), [this] { return m_interrupted; });
  if (m_interrupted) return SteadyNowNs();
  const std::int64_t frame = m_next;
  m_next += m_period;
  return frame;
}

void PeriodicFrameSource::Interrupt() {
  const std::lock_guard lock(m_mutex);
  m_interrupted = true;
  m_changed.notify_all();
}

}  // namespace zentaline
