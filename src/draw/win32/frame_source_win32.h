#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "frame_source.h"
#include "win32_handles.h"

namespace zentaline {

// The display frames of a smooth caption window on Windows: the desktop window manager's
// composition (DwmFlush returns after the next one) where DwmFlush really waits, which is
// checked once at start (under Wine it returns at once); otherwise a high-resolution
// waitable timer at the monitor's refresh rate (else 60 Hz), each frame waited for until
// its own time on a fixed schedule, so that the wake-up delays do not add up.
class FrameSourceWin32 final : public FrameSource {
 public:
  FrameSourceWin32();
  std::int64_t WaitForFrame() override;
  void Interrupt() override;

  bool UsesComposition() const { return m_composition; }
  std::int64_t PeriodNs() const { return m_period; }

 private:
  bool m_checked = false;
  bool m_composition = false;
  std::int64_t m_period = kDefaultFramePeriodNs;
  std::int64_t m_next = 0;
  platform::UniqueHandle m_timer;
  platform::UniqueHandle m_wake;
  std::atomic<bool> m_interrupted{false};
};

}  // namespace zentaline
