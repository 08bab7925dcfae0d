#pragma once

#include "thread_priority.h"

// Windows has the seven levels itself: THREAD_PRIORITY_IDLE (-15), _LOWEST (-2),
// _BELOW_NORMAL (-1), _NORMAL (0), _ABOVE_NORMAL (1), _HIGHEST (2), _TIME_CRITICAL (15).
namespace zentaline::platform {

// The SetThreadPriority value of a level.
int SystemPriorityValue(ThreadPriority level);

}  // namespace zentaline::platform
