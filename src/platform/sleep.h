#pragma once

#include <cstdint>

namespace zentaline::platform {

// Suspends the calling thread for `ms` milliseconds (0: gives up the rest of its time
// slice) with the system's own plain sleep, the cheapest way to pace a loop. On Windows a
// thread's sleeps in a row keep a schedule instead: each ends `ms` after the one before
// was due to end, where that lies ahead, so that a loop of work and sleep runs at the
// period asked for (its sleeps end on the system timer's ticks, and under Wine the work in
// between would add to each period).
void SleepMilliseconds(std::int32_t ms);

// Asks for (or gives back) sleeps as fine as one millisecond. Windows sleeps whole periods
// of the system timer, commonly 15.6 ms, unless a program asks for 1 ms (timeBeginPeriod);
// elsewhere sleeps are fine already and this does nothing. Asking twice is one request.
void UseFineSleep(bool on);

}  // namespace zentaline::platform
