#include "frame_source.h"

#include <chrono>

namespace zentaline {

std::int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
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

}  // namespace zentaline
