#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

// Scheduling priority of one thread, in the seven levels of the settings' `threadpri`.
// Linux has per-thread scheduling: idle is SCHED_IDLE, the others are nice values.
namespace zentaline::platform {

enum class ThreadPriority : std::int32_t {
  Idle = 0,          // SCHED_IDLE
  Lowest = 1,        // nice +10
  BelowNormal = 2,   // nice +5
  Normal = 3,        // nice 0
  AboveNormal = 4,   // nice -5
  Highest = 5,       // nice -10
  TimeCritical = 6,  // nice -20
};

// The level of a `threadpri` value: its low byte, 0..6; anything else is Normal.
ThreadPriority PriorityFromSetting(std::int32_t threadPri);

// The nice value of a level (Idle: the nice value kept under SCHED_IDLE, 0).
int NiceValue(ThreadPriority level);

// The kernel's thread id of the calling thread.
pid_t CurrentThreadId();

// The scheduler calls, behind a seam so that refusals can be simulated.
class SchedulerCalls {
 public:
  // Each returns false when the system refuses.
  virtual bool SetIdlePolicy(pid_t tid) = 0;
  virtual bool SetNormalPolicy(pid_t tid) = 0;
  virtual bool SetNice(pid_t tid, int nice) = 0;
  virtual bool IsIdlePolicy(pid_t tid) = 0;

 protected:
  ~SchedulerCalls() = default;
};

// The real calls (sched_setscheduler, setpriority on the thread id).
SchedulerCalls& SystemScheduler();

// Gives thread `tid` the level `wanted`; when the system refuses it, the next lower
// level is tried, down to Idle. Returns the level now in effect, or nothing when every
// level was refused.
std::optional<ThreadPriority> ApplyThreadPriority(pid_t tid, ThreadPriority wanted,
                                                  SchedulerCalls& calls = SystemScheduler());

}  // namespace zentaline::platform
