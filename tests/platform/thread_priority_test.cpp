#include "thread_priority_posix.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zentaline::platform {
namespace {

using P = ThreadPriority;

TEST(thread_priority, setting_to_level) {
  struct Case {
    std::int32_t threadpri;
    P level;
  } cases[] = {
      {0, P::Idle},    {1, P::Lowest},  {2, P::BelowNormal}, {3, P::Normal},
      {4, P::AboveNormal}, {5, P::Highest}, {6, P::TimeCritical},
      {7, P::Normal},  {255, P::Normal}, {-1, P::Normal},   // no entry: normal
      {256, P::Idle},  {0x306, P::TimeCritical}, {-250, P::TimeCritical},  // low byte only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threadpri);
    EXPECT_EQ(PriorityFromSetting(c.threadpri), c.level);
  }
  EXPECT_EQ(NiceValue(P::Lowest), 10);
  EXPECT_EQ(NiceValue(P::TimeCritical), -20);
}

// A scheduler that refuses nice values below `lowestNice` and, when asked, leaving or
// entering the idle policy; it logs what was tried.
class RefusingScheduler final : public SchedulerCalls {
 public:
  int lowestNice = -20;
  bool idle = false;
  bool refuseLeaveIdle = false;
  bool refuseIdle = false;
  std::vector<std::string> log;

  bool SetIdlePolicy(pid_t) override {
    log.push_back("idle");
    if (refuseIdle) return false;
    idle = true;
    return true;
  }
  bool SetNormalPolicy(pid_t) override {
    log.push_back("normal");
    if (refuseLeaveIdle) return false;
    idle = false;
    return true;
  }
  bool SetNice(pid_t, int nice) override {
    log.push_back("nice " + std::to_string(nice));
    return nice >= lowestNice;
  }
  bool IsIdlePolicy(pid_t) override { return idle; }
};

TEST(thread_priority, a_refused_level_falls_back_to_the_nearest_lower_one) {
  struct Case {
    const char* why;
    P wanted;
    int lowestNice;
    bool idle, refuseLeaveIdle, refuseIdle;
    std::optional<P> applied;
    std::vector<std::string> tried;
  } cases[] = {
      {"allowed at once", P::Highest, -20, false, false, false, P::Highest, {"nice -10"}},
      {"no privilege: time critical becomes normal", P::TimeCritical, 0, false, false, false,
       P::Normal, {"nice -20", "nice -10", "nice -5", "nice 0"}},
      {"a raised floor", P::Normal, 5, false, false, false, P::BelowNormal, {"nice 0", "nice 5"}},
      {"idle is left for a nice level", P::Lowest, -20, true, false, false, P::Lowest,
       {"normal", "nice 10"}},
      {"idle cannot be left: stays idle", P::Normal, -20, true, true, false, P::Idle,
       {"normal", "normal", "normal", "idle"}},
      {"everything refused", P::BelowNormal, 20, false, false, true, std::nullopt,
       {"nice 5", "nice 10", "idle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RefusingScheduler scheduler;
    scheduler.lowestNice = c.lowestNice;
    scheduler.idle = c.idle;
    scheduler.refuseLeaveIdle = c.refuseLeaveIdle;
    scheduler.refuseIdle = c.refuseIdle;
    EXPECT_EQ(ApplyThreadPriority(1, c.wanted, scheduler), c.applied);
    EXPECT_EQ(scheduler.log, c.tried);
  }
}

// In a child without privilege the real system refuses raised levels; the fallback gives
// the nearest level it allows, without error.
TEST(thread_priority, real_refusal_without_privilege) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop privilege in a child";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit noRaise{0, 0};
    if (::setrlimit(RLIMIT_NICE, &noRaise) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      ::_exit(10);
    }
    const pid_t self = CurrentThreadId();
    if (ApplyThreadPriority(self, P::TimeCritical) != P::Normal) ::_exit(11);
    if (::getpriority(PRIO_PROCESS, static_cast<id_t>(self)) != 0) ::_exit(12);
    if (ApplyThreadPriority(self, P::Lowest) != P::Lowest) ::_exit(13);
    // Once lowered, normal is out of reach: the nearest allowed level is the current one.
    if (ApplyThreadPriority(self, P::Normal) != P::Lowest) ::_exit(14);
    if (ApplyThreadPriority(self, P::Idle) != P::Idle) ::_exit(15);
    if (::sched_getscheduler(self) != SCHED_IDLE) ::_exit(16);
    if (ApplyThreadPriority(self, P::Highest) != P::Idle) ::_exit(17);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zentaline::platform
