#pragma once

#include <cstdint>
#include <optional>

// Scheduling priority of one thread, in the seven levels of the settings' `threadpri`.
// How a level maps onto the system is in the platform's own header
// (thread_priority_posix.h, thread_priority_win32.h).
namespace zentaline::platform {

enum class ThreadPriority : std::int32_t {
  Idle = 0,
  Lowest = 1,
  BelowNormal = 2,
  Normal = 3,
  AboveNormal = 4,
  Highest = 5,
  TimeCritical = 6,
};

// The system's id of a thread: the kernel's thread id on Linux, the thread id on Windows.
using ThreadId = std::int64_t;

// The level of a `threadpri` value: its low byte, 0..6; anything else is Normal.
ThreadPriority PriorityFromSetting(std::int32_t threadPri);

// The id of the calling thread.
ThreadId CurrentThreadId();

// Gives thread `tid` of this process the level `wanted`; when the system refuses it, the
// next lower level is tried, down to Idle. Returns the level now in effect, or nothing
// when every level was refused.
std::optional<ThreadPriority> ApplyThreadPriority(ThreadId tid, ThreadPriority wanted);

}  // namespace zentaline::platform
