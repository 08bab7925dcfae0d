#include "thread_priority_posix.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zentaline::platform {

namespace {

class LinuxScheduler final : public SchedulerCalls {
 public:
  bool SetIdlePolicy(pid_t tid) override {
    const sched_param param{};
    return ::sched_setscheduler(tid, SCHED_IDLE, &param) == 0;
  }
  bool SetNormalPolicy(pid_t tid) override {
    const sched_param param{};
    return ::sched_setscheduler(tid, SCHED_OTHER, &param) == 0;
  }
  bool SetNice(pid_t tid, int nice) override {
    // On Linux PRIO_PROCESS with a thread id sets that one thread's nice value.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
  }
  bool IsIdlePolicy(pid_t tid) override { return ::sched_getscheduler(tid) == SCHED_IDLE; }
};

bool TryLevel(pid_t tid, ThreadPriority level, SchedulerCalls& calls) {
  if (level == ThreadPriority::Idle) return calls.SetIdlePolicy(tid);
  if (calls.IsIdlePolicy(tid) && !calls.SetNormalPolicy(tid)) return false;
  return calls.SetNice(tid, NiceValue(level));
}

}  // namespace

int NiceValue(ThreadPriority level) {
  switch (level) {
    case ThreadPriority::Idle: return 0;
    case ThreadPriority::Lowest: return 10;
    case ThreadPriority::BelowNormal: return 5;
    case ThreadPriority::Normal: return 0;
    case ThreadPriority::AboveNormal: return -5;
    case ThreadPriority::Highest: return -10;
    case ThreadPriority::TimeCritical: return -20;
  }
  return 0;
}

ThreadId CurrentThreadId() { return static_cast<ThreadId>(::syscall(SYS_gettid)); }

SchedulerCalls& SystemScheduler() {
  static LinuxScheduler scheduler;
  return scheduler;
}

std::optional<ThreadPriority> ApplyThreadPriority(pid_t tid, ThreadPriority wanted,
                                                  SchedulerCalls& calls) {
  // Without privilege a thread may lower its priority but not raise it; the nearest
  // level the system allows is then the next lower one that it accepts.
  for (auto level = static_cast<int>(wanted); level >= 0; --level) {
    const auto candidate = static_cast<ThreadPriority>(level);
    if (TryLevel(tid, candidate, calls)) return candidate;
  }
  return std::nullopt;
}

std::optional<ThreadPriority> ApplyThreadPriority(ThreadId tid, ThreadPriority wanted) {
  return ApplyThreadPriority(static_cast<pid_t>(tid), wanted, SystemScheduler());
}

}  // namespace zentaline::platform
