#pragma once

#include <cstdint>

namespace zentaline::platform {

// Suspends the calling thread for `ms` milliseconds (0: gives up the rest of its time
// slice) with the system's own plain sleep, the cheapest way to pace a loop.
void SleepMilliseconds(std::int32_t ms);

}  // namespace zentaline::platform
