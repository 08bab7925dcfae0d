#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// Where a smooth caption window learns of display frames. The pacing thread waits on one
// of these instead of sleeping; each face supplies its own (the X Present extension, the
// desktop window manager's composition, the Wayland compositor's frame callbacks), with a
// periodic timer of its own where the display tells nothing. Times are those of the
// program's steady clock, in nanoseconds.
namespace zentaline {

// Nanoseconds of std::chrono::steady_clock now.
std::int64_t SteadyNowNs();

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Blocks until the next display frame, or until Interrupt; returns the frame's time.
  virtual std::int64_t WaitForFrame() = 0;
  // Ends a wait in progress and makes every later one return at once; any thread.
  virtual void Interrupt() = 0;

  // A source that the face's event loop can wait on tells the frames on the UI thread
  // itself, which saves a thread's wake-up and a hand-over per frame: from Watch on,
  // `frame` runs there at each frame with the frame's time, until Unwatch. Both are
  // called on the UI thread; false where the source cannot (the pacing thread then waits
  // for the frames). A source is watched or waited on, never both at once.
  virtual bool Watch(std::function<void(std::int64_t timeNs)> frame) {
    static_cast<void>(frame);
    return false;
  }
  virtual void Unwatch() {}
};

// A source that the face's own event loop tells of each frame (a compositor's frame
// callback), on the UI thread: FrameArrived hands the frame's time to the watcher, else
// wakes the waiting thread with it.
class NotifiedFrameSource final : public FrameSource {
 public:
  // On the UI thread.
  void FrameArrived(std::int64_t timeNs);
  std::int64_t WaitForFrame() override;
  void Interrupt() override;
  bool Watch(std::function<void(std::int64_t timeNs)> frame) override;
  void Unwatch() override;

 private:
  std::function<void(std::int64_t timeNs)> m_watch;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::uint64_t m_frames = 0;
  std::uint64_t m_seen = 0;
  std::int64_t m_time = 0;
  bool m_interrupted = false;
};

// The refresh period assumed where the display tells none: 60 Hz.
inline constexpr std::int64_t kDefaultFramePeriodNs = 16'666'667;

// A timer's frames on a fixed schedule, so that the wake-up delays do not add up: the
// first one period after the first call, each later one a period after the one before.
class FrameSchedule {
 public:
  // The frame after `now`. Frames missed (the thread was held up) are skipped, not caught
  // up one by one.
  std::int64_t Next(std::int64_t now, std::int64_t period) {
    if (m_next == 0) m_next = now + period;
    if (m_next <= now) m_next += ((now - m_next) / period + 1) * period;
    const std::int64_t frame = m_next;
    m_next += period;
    return frame;
  }

 private:
  std::int64_t m_next = 0;
};

}  // namespace zentaline
