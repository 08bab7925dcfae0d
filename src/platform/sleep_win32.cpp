#include "sleep.h"

#include <windows.h>

#include <timeapi.h>

#include <atomic>

namespace zentaline::platform {

void SleepMilliseconds(std::int32_t ms) { Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0); }

void UseFineSleep(bool on) {
  static std::atomic<bool> fine{false};
  if (fine.exchange(on) == on) return;
  if (on)
    timeBeginPeriod(1);
  else
    timeEndPeriod(1);
}

}  // namespace zentaline::platform
