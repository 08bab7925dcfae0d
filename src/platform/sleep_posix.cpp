#include "sleep.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace zentaline::platform {

void SleepMilliseconds(std::int32_t ms) {
  if (ms <= 0) {
    sched_yield();
    return;
  }
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // A signal cuts the sleep short: the rest is slept.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void UseFineSleep(bool) {}

}  // namespace zentaline::platform
