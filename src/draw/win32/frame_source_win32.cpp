#include "frame_source_win32.h"

#include <dwmapi.h>

#include <utility>

#include "application_win32.h"

namespace zentaline {
namespace {

// The flag of CreateWaitableTimerExW that MinGW-w64's headers lack (Windows 10 1803 on).
constexpr DWORD kCreateWaitableTimerHighResolution = 0x2;

// The primary monitor's refresh period, 0 when the system reports none (0 and 1 stand
// for the hardware's default).
std::int64_t MonitorPeriodNs() {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 0;
  if (mode.dmDisplayFrequency <= 1 || mode.dmDisplayFrequency > 1000) return 0;
  return 1'000'000'000LL / mode.dmDisplayFrequency;
}

// Whether DwmFlush waits for a composition: three calls that take less than one refresh
// in all returned at once (as under Wine, or without composition).
bool DwmFlushWaits(std::int64_t periodNs) {
  BOOL enabled = FALSE;
  if (FAILED(DwmIsCompositionEnabled(&enabled)) || !enabled) return false;
  const std::int64_t start = SteadyNowNs();
  for (int i = 0; i < 3; ++i)
    if (FAILED(DwmFlush())) return false;
  return SteadyNowNs() - start >= periodNs;
}

}  // namespace

FrameSourceWin32::FrameSourceWin32()
    : m_wake(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (const std::int64_t period = MonitorPeriodNs(); period > 0) m_period = period;
}

void FrameSourceWin32::MakeTimer() {
  m_timer.Reset(CreateWaitableTimerExW(nullptr, nullptr, kCreateWaitableTimerHighResolution,
                                       TIMER_ALL_ACCESS));
  // Older systems refuse the flag: a plain waitable timer.
  if (!m_timer) m_timer.Reset(CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS));
}

void FrameSourceWin32::Check() {
  if (m_checked) return;
  m_checked = true;
  m_composition = DwmFlushWaits(m_period);
  if (!m_composition) MakeTimer();
}

std::int64_t FrameSourceWin32::WaitForFrame() {
  Check();
  if (m_interrupted.load()) return SteadyNowNs();
  if (m_composition) {
    // Returns within one refresh, after which a stop request is seen.
    if (SUCCEEDED(DwmFlush())) return SteadyNowNs();
    m_composition = false;
    MakeTimer();
  }
  const std::int64_t now = SteadyNowNs();
  const std::int64_t frame = m_schedule.Next(now, m_period);
  if (!m_timer) {
    Sleep(static_cast<DWORD>((frame - now) / 1'000'000));
    return frame;
  }
  // Relative, in 100-nanosecond units, to the frame's own time on the schedule.
  LARGE_INTEGER due;
  due.QuadPart = -((frame - now) / 100);
  if (!SetWaitableTimer(m_timer.Get(), &due, 0, nullptr, nullptr, FALSE)) return SteadyNowNs();
  const HANDLE handles[] = {m_timer.Get(), m_wake.Get()};
  WaitForMultipleObjects(m_wake ? 2 : 1, handles, FALSE, INFINITE);
  return frame;
}

// Composition is waited for by a thread (DwmFlush blocks); the timer can be watched.
bool FrameSourceWin32::Watch(std::function<void(std::int64_t timeNs)> frame) {
  Unwatch();
  Check();
  if (m_composition || !m_timer) return false;
  m_watcher = std::move(frame);
  m_watching = true;
  Arm();
  platform::WatchHandle(m_timer.Get(), [this] { Signalled(); });
  return true;
}

void FrameSourceWin32::Unwatch() {
  if (!m_watching) return;
  m_watching = false;
  platform::UnwatchHandle(m_timer.Get());
  CancelWaitableTimer(m_timer.Get());
}

void FrameSourceWin32::Arm() {
  const std::int64_t now = SteadyNowNs();
  m_armed = m_schedule.Next(now, m_period);
  LARGE_INTEGER due;
  due.QuadPart = -((m_armed - now) / 100);
  SetWaitableTimer(m_timer.Get(), &due, 0, nullptr, nullptr, FALSE);
}

void FrameSourceWin32::Signalled() {
  if (!m_watching) return;
  const std::int64_t frame = m_armed;
  Arm();
  // A copy: the watcher may end this watch and begin another.
  const std::function<void(std::int64_t)> watcher = m_watcher;
  watcher(frame);
}

void FrameSourceWin32::Poll() {
  if (m_watching && WaitForSingleObject(m_timer.Get(), 0) == WAIT_OBJECT_0) Signalled();
}

void FrameSourceWin32::Interrupt() {
  m_interrupted.store(true);
  if (m_wake) SetEvent(m_wake.Get());
}

}  // namespace zentaline
