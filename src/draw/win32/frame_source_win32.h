#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "frame_source.h"
#include "win32_handles.h"

namespace zentaline {

// The display frames of a smooth caption window on Windows: the desktop window manager's
// composition (DwmFlush returns after the next one) where DwmFlush really waits, which is
// checked once at start (under Wine it returns at once); otherwise a high-resolution
// waitable timer at the monitor's refresh rate (else 60 Hz), each frame waited for until
// its own time on a fixed schedule, so that the wake-up delays do not add up. The timer can
// also be watched by the UI thread's message loop (platform::WatchHandle), which then
// presents in the same wake-up; nested loops (the system's move loop, an error box) do
// not wait for it, so the face calls Poll from a window timer while one runs.
class FrameSourceWin32 final : public FrameSource {
 public:
  FrameSourceWin32();
  std::int64_t WaitForFrame() override;
  void Interrupt() override;
  bool Watch(std::function<void(std::int64_t timeNs)> frame) override;
  void Unwatch() override;
  // While watched: tells the frame whose time has come, if any.
  void Poll();

  bool UsesComposition() const { return m_composition; }
  std::int64_t PeriodNs() const { return m_period; }

 private:
  // The composition check at the first use, and the timer where there is none.
  void Check();
  void MakeTimer();
  // Sets the timer to the next frame.
  void Arm();
  void Signalled();

  bool m_checked = false;
  bool m_composition = false;
  std::int64_t m_period = kDefaultFramePeriodNs;
  FrameSchedule m_schedule;
  platform::UniqueHandle m_timer;
  platform::UniqueHandle m_wake;
  std::atomic<bool> m_interrupted{false};
  bool m_watching = false;
  std::int64_t m_armed = 0;
  std::function<void(std::int64_t)> m_watcher;
};

}  // namespace zentaline
