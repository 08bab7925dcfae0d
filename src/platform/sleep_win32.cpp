#include "sleep.h"

#include <windows.h>

#include <timeapi.h>

#include <atomic>
#include <chrono>

namespace zentaline::platform {
namespace {

// ntdll's sleep, which takes 100-nanosecond units (Sleep takes whole milliseconds).
using DelayExecution = LONG(NTAPI*)(BOOLEAN alertable, PLARGE_INTEGER interval);

DelayExecution FineDelay() {
  static const DelayExecution delay = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr ? reinterpret_cast<DelayExecution>(reinterpret_cast<void*>(
                                  GetProcAddress(ntdll, "NtDelayExecution")))
                            : nullptr;
  }();
  return delay;
}

}  // namespace

// A thread's sleeps keep a schedule: each one ends `ms` after the end the one before was
// due, as long as that lies ahead and within `ms` of now, so that the work between two
// sleeps does not add to the period (a 1 ms sleep plus the tick's work would otherwise
// make every tick about 1.2 ms under Wine). After a longer pause the schedule starts anew
// from now; a backlog is never caught up.
void SleepMilliseconds(std::int32_t ms) {
  if (ms <= 0) {
    Sleep(0);
    return;
  }
  using Clock = std::chrono::steady_clock;
  thread_local Clock::time_point due{};
  const Clock::time_point now = Clock::now();
  const Clock::duration period = std::chrono::milliseconds(ms);
  Clock::time_point next = due + period;
  if (next <= now || next > now + period) next = now + period;
  due = next;
  const DelayExecution delay = FineDelay();
  if (delay == nullptr) {
    Sleep(static_cast<DWORD>(ms));
    return;
  }
  // Relative, in 100-nanosecond units.
  LARGE_INTEGER interval;
  interval.QuadPart = -std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count() / 100;
  delay(FALSE, &interval);
}

void UseFineSleep(bool on) {
  static std::atomic<bool> fine{false};
  if (fine.exchange(on) == on) return;
  if (on)
    timeBeginPeriod(1);
  else
    timeEndPeriod(1);
}

}  // namespace zentaline::platform
