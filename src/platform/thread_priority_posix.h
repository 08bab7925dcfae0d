#pragma once

#include <sys/types.h>

#include <optional>

#include "thread_priority.h"

// Linux has per-thread scheduling: Idle is SCHED_IDLE, the other levels are nice values
// (Lowest +10, BelowNormal +5, Normal 0, AboveNormal -5, Highest -10, TimeCritical -20).
namespace zentaline::platform {

// The nice value of a level (Idle: the nice value kept under SCHED_IDLE, 0).
int NiceValue(ThreadPriority level);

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

// ApplyThreadPriority through `calls`.
std::optional<ThreadPriority> ApplyThreadPriority(pid_t tid, ThreadPriority wanted,
                                                  SchedulerCalls& calls);

}  // namespace zentaline::platform
