#include "frame_source.h"

#include <chrono>
#include <utility>

namespace zentaline {

std::int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void NotifiedFrameSource::FrameArrived(std::int64_t timeNs) {
  if (m_watch) {
    // A copy: the watcher may end the watch while it handles the frame.
    const std::function<void(std::int64_t)> watch = m_watch;
    watch(timeNs);
    return;
  }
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

bool NotifiedFrameSource::Watch(std::function<void(std::int64_t timeNs)> frame) {
  m_watch = std::move(frame);
  return true;
}

void NotifiedFrameSource::Unwatch() { m_watch = nullptr; }

void NotifiedFrameSource::Interrupt() {
  const std::lock_guard lock(m_mutex);
  m_interrupted = true;
  m_changed.notify_all();
}

}  // namespace zentaline
