#include "drawctl_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace zentaline {
namespace {

template <typename Done>
bool SpinUntil(Done done, int ms = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::yield();
  }
  return done();
}

// A pacing thread whose ticks are counted and whose end handler records where it ran.
struct Pacer {
  QObject context;
  std::atomic<int> posted{0};
  std::atomic<int> postedAtEnd{-1};
  bool ended = false;
  std::thread::id endThread;
  TDrawCtl_Thread* thread = nullptr;

  Pacer() {
    thread = new TDrawCtl_Thread(
        &context, [this] { ++posted; },
        [this] {
          postedAtEnd = posted.load();
          ended = true;
          endThread = std::this_thread::get_id();
          thread = nullptr;  // the object frees itself right after this handler
        });
  }
  // The context must outlive the loop, also when a test failed half-way.
  ~Pacer() {
    if (thread != nullptr) {
      if (thread->ThreadId() == 0 && !ended) {
        thread->Discard();
        return;
      }
      thread->Terminate();
      SpinUntil([&] { return ended; });
    }
  }
  // Stops the thread and waits for its end handler.
  void Stop() {
    thread->Terminate();
    thread->Terminate();  // asking twice is harmless
    ASSERT_TRUE(SpinUntil([&] { return ended; }));
  }
};

TEST(drawctl_thread, ticks_until_stopped_then_ends_on_the_ui_thread) {
  Pacer pacer;
  pacer.thread->SetDrawInterval(1);
  EXPECT_EQ(pacer.posted, 0);  // created suspended
  pacer.thread->Start();
  pacer.thread->Start();  // a second start does nothing
  ASSERT_TRUE(SpinUntil([&] { return pacer.posted >= 5; }));
  pacer.Stop();
  EXPECT_EQ(pacer.endThread, std::this_thread::get_id());
  EXPECT_EQ(pacer.thread, nullptr);
  // No tick after the loop has ended.
  const int atEnd = pacer.postedAtEnd;
  SpinUntil([] { return false; }, 100);
  EXPECT_EQ(pacer.posted, atEnd);
}

TEST(drawctl_thread, a_thread_never_started_is_discarded) {
  bool ended = false;
  auto* thread = new TDrawCtl_Thread(nullptr, [] {}, [&] { ended = true; });
  thread->SetPriority(6);
  thread->SetDrawInterval(5);
  thread->Discard();
  EXPECT_FALSE(ended);
}

TEST(drawctl_thread, at_most_ten_thousand_ticks_are_outstanding) {
  Pacer pacer;
  pacer.thread->SetDrawInterval(-5);  // negative: no sleep at all
  pacer.thread->Start();
  ASSERT_TRUE(SpinUntil([&] { return pacer.posted >= TDrawCtl_Thread::kMaxOutstandingTicks; }));
  SpinUntil([] { return false; }, 200);
  EXPECT_EQ(pacer.posted, TDrawCtl_Thread::kMaxOutstandingTicks);
  EXPECT_EQ(pacer.thread->OutstandingTicks(), TDrawCtl_Thread::kMaxOutstandingTicks);
  for (int i = 0; i < 3; ++i) pacer.thread->TickHandled();
  EXPECT_TRUE(SpinUntil([&] { return pacer.posted == TDrawCtl_Thread::kMaxOutstandingTicks + 3; }));
  SpinUntil([] { return false; }, 100);
  EXPECT_EQ(pacer.posted, TDrawCtl_Thread::kMaxOutstandingTicks + 3);
  pacer.Stop();
}

bool IsRoot() { return ::geteuid() == 0; }

TEST(drawctl_thread, priority_follows_the_setting_on_the_running_thread) {
  if (!IsRoot()) GTEST_SKIP() << "raising priorities needs root";
  Pacer pacer;
  pacer.thread->SetPriority(0);  // before the start: applied when it begins
  pacer.thread->SetDrawInterval(1);
  pacer.thread->Start();
  ASSERT_TRUE(SpinUntil([&] { return pacer.thread->ThreadId() != 0 && pacer.posted > 0; }));
  const pid_t tid = pacer.thread->ThreadId();
  EXPECT_EQ(::sched_getscheduler(tid), SCHED_IDLE);

  struct Case {
    std::int32_t threadpri;
    int policy, nice;
  } cases[] = {
      {1, SCHED_OTHER, 10}, {2, SCHED_OTHER, 5},   {3, SCHED_OTHER, 0},
      {4, SCHED_OTHER, -5}, {5, SCHED_OTHER, -10}, {6, SCHED_OTHER, -20},
      {0, SCHED_IDLE, -20},  // idle keeps the nice value it had
      {7, SCHED_OTHER, 0},   // outside 0..6: normal
      {-1, SCHED_OTHER, 0},  // low byte 255: normal
      {0x105, SCHED_OTHER, -10},  // only the low byte counts
      {256, SCHED_IDLE, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threadpri);
    pacer.thread->SetPriority(c.threadpri);
    EXPECT_EQ(::sched_getscheduler(tid), c.policy);
    errno = 0;
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(tid)), c.nice);
    EXPECT_EQ(pacer.thread->AppliedPriority(),
              platform::PriorityFromSetting(c.threadpri));
  }
  pacer.thread->SetPriority(3);
  pacer.Stop();
}

}  // namespace
}  // namespace zentaline

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
