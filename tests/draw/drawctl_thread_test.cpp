#include "drawctl_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>

#include "qt_ui_services.h"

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

// Sets its flag when destroyed: carried inside a thread's callables, it tells when the
// thread object has been freed.
struct FreedFlag {
  std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
  struct Sentinel {
    std::shared_ptr<std::atomic<bool>> flag;
    ~Sentinel() { *flag = true; }
  };
  // Made in place: a temporary Sentinel copied into the pointer would set the flag at once.
  std::shared_ptr<Sentinel> Make() const { return std::shared_ptr<Sentinel>(new Sentinel{flag}); }
  bool operator()() const { return *flag; }
};

// The system thread of a started pacing thread, joined at the end of the test once the
// object has been freed (the thread then ends at once); left running where a test failed
// before it could stop it.
struct Joined {
  std::thread thread;
  FreedFlag freed;
  ~Joined() {
    if (!thread.joinable()) return;
    if (freed())
      thread.join();
    else
      thread.detach();
  }
};

// A pacing thread whose ticks are counted and whose end handler records where it ran.
struct Pacer {
  QObject context;
  std::atomic<int> posted{0};
  std::atomic<int> postedAtEnd{-1};
  bool ended = false;
  std::thread::id endThread;
  FreedFlag freed;
  TDrawCtl_Thread* thread = nullptr;
  Joined run{{}, freed};

  Pacer() {
    thread = new TDrawCtl_Thread(
        std::make_shared<QtUiThread>(&context), [this] { return ++posted > 0; },
        [this, sentinel = freed.Make()] {
          postedAtEnd = posted.load();
          ended = true;
          endThread = std::this_thread::get_id();
          thread = nullptr;  // the object frees itself right after this handler
        });
  }
  // The context must outlive the loop, also when a test failed half-way.
  ~Pacer() {
    if (thread != nullptr) thread->Discard();
    SpinUntil([&] { return freed(); });
  }
  void Start() { run.thread = thread->Start(); }
  // Stops the thread and waits for its end handler.
  void Stop() {
    thread->Terminate();
    thread->Terminate();  // asking twice is harmless
    ASSERT_TRUE(SpinUntil([&] { return ended; }));
    EXPECT_TRUE(SpinUntil([&] { return freed(); }));
  }
};

TEST(drawctl_thread, ticks_until_stopped_then_ends_on_the_ui_thread) {
  Pacer pacer;
  pacer.thread->SetDrawInterval(1);
  EXPECT_EQ(pacer.posted, 0);  // created suspended
  pacer.Start();
  EXPECT_FALSE(pacer.thread->Start().joinable()) << "a second start does nothing";
  ASSERT_TRUE(SpinUntil([&] { return pacer.posted >= 5; }));
  pacer.Stop();
  EXPECT_EQ(pacer.endThread, std::this_thread::get_id());
  EXPECT_EQ(pacer.thread, nullptr);
  // No tick after the loop has ended.
  const int atEnd = pacer.postedAtEnd;
  SpinUntil([] { return false; }, 100);
  EXPECT_EQ(pacer.posted, atEnd);
}

// A close waits for the current sleep, but never for days: the largest drawinterval
// still lets the thread end once it has been asked to stop.
TEST(drawctl_thread, a_stop_during_the_longest_sleep_still_ends_the_thread) {
  Pacer pacer;
  pacer.thread->SetDrawInterval(std::numeric_limits<std::int32_t>::max());
  pacer.Start();
  ASSERT_TRUE(SpinUntil([&] { return pacer.posted >= 1; }));
  pacer.Stop();
  EXPECT_EQ(pacer.postedAtEnd, 1);
}

TEST(drawctl_thread, a_thread_never_started_is_discarded) {
  bool ended = false;
  FreedFlag freed;
  auto* thread =
      new TDrawCtl_Thread(std::make_shared<QtUiThread>(nullptr), [] { return true; },
                          [&, sentinel = freed.Make()] { ended = true; });
  thread->SetPriority(6);
  thread->SetDrawInterval(5);
  thread->Discard();
  EXPECT_FALSE(ended);
  EXPECT_TRUE(freed());
}

TEST(drawctl_thread, an_owner_that_goes_away_discards_the_running_thread) {
  // The tick callable uses state of its owner; after Discard() and the owner's end it must
  // never run again (the sanitizers see any use of the freed state).
  auto context = std::make_unique<QObject>();
  auto owned = std::make_unique<std::atomic<int>>(0);
  std::atomic<int>* ticks = owned.get();
  std::atomic<int> posted{0};
  bool ended = false;
  FreedFlag freed;
  auto* thread = new TDrawCtl_Thread(
      std::make_shared<QtUiThread>(context.get()),
      [ticks, &posted] {
        ++*ticks;
        ++posted;
        return true;
      },
      [&ended, sentinel = freed.Make()] { ended = true; });
  thread->SetDrawInterval(1);
  const Joined run{thread->Start(), freed};
  ASSERT_TRUE(SpinUntil([&] { return posted >= 3; }));
  thread->Discard();
  const int atDiscard = posted;
  owned.reset();
  context.reset();
  EXPECT_TRUE(SpinUntil([&] { return freed(); }));
  EXPECT_EQ(posted, atDiscard);
  EXPECT_FALSE(ended);
}

TEST(drawctl_thread, a_context_destroyed_with_the_end_handler_queued_releases_the_thread) {
  auto context = std::make_unique<QObject>();
  bool ended = false;
  FreedFlag freed;
  std::atomic<int> posted{0};
  auto* thread = new TDrawCtl_Thread(std::make_shared<QtUiThread>(context.get()),
                                     [&posted] { return ++posted > 0; },
                                     [&ended, sentinel = freed.Make()] { ended = true; });
  thread->SetDrawInterval(1);
  const Joined run{thread->Start(), freed};
  ASSERT_TRUE(SpinUntil([&] { return posted > 0; }));
  thread->Terminate();
  // Without an event loop the end handler stays queued; the thread waits for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  context.reset();
  EXPECT_TRUE(SpinUntil([&] { return freed(); }));
  EXPECT_FALSE(ended);
}

TEST(drawctl_thread, an_end_handler_may_destroy_its_context) {
  auto* context = new QObject;
  FreedFlag freed;
  bool ended = false;
  auto* thread = new TDrawCtl_Thread(std::make_shared<QtUiThread>(context), [] { return true; },
                                     [&, sentinel = freed.Make()] {
    ended = true;
    delete context;
  });
  const Joined run{thread->Start(), freed};
  thread->Terminate();
  ASSERT_TRUE(SpinUntil([&] { return ended; }));
  EXPECT_TRUE(SpinUntil([&] { return freed(); }));
}

TEST(drawctl_thread, at_most_ten_thousand_ticks_are_outstanding) {
  Pacer pacer;
  pacer.thread->SetDrawInterval(-5);  // negative: no sleep at all
  pacer.Start();
  // The thread gives up the processor once per tick; beside busy processes each of these
  // costs a slice of the scheduler (milliseconds), so the ten thousand posts may take
  // minutes on two loaded cores. The limit guards against a hang only.
  ASSERT_TRUE(SpinUntil([&] { return pacer.posted >= TDrawCtl_Thread::kMaxOutstandingTicks; },
                        240000));
  SpinUntil([] { return false; }, 200);
  EXPECT_EQ(pacer.posted, TDrawCtl_Thread::kMaxOutstandingTicks);
  EXPECT_EQ(pacer.thread->OutstandingTicks(), TDrawCtl_Thread::kMaxOutstandingTicks);
  for (int i = 0; i < 3; ++i) pacer.thread->TickHandled();
  EXPECT_TRUE(SpinUntil([&] { return pacer.posted == TDrawCtl_Thread::kMaxOutstandingTicks + 3; }));
  SpinUntil([] { return false; }, 100);
  EXPECT_EQ(pacer.posted, TDrawCtl_Thread::kMaxOutstandingTicks + 3);
  pacer.Stop();
}

// A post the system refuses (a full queue) is no outstanding tick: the window, which
// never gets it, could not report it handled, and the ticks would stop for good.
TEST(drawctl_thread, a_refused_post_is_not_outstanding) {
  QObject context;
  std::atomic<int> tried{0};
  FreedFlag freed;
  auto* thread = new TDrawCtl_Thread(
      std::make_shared<QtUiThread>(&context), [&tried] { return ++tried < 0; },
      [sentinel = freed.Make()] {});
  thread->SetDrawInterval(1);
  const Joined run{thread->Start(), freed};
  ASSERT_TRUE(SpinUntil([&] { return tried >= 20; }));
  EXPECT_EQ(thread->OutstandingTicks(), 0);
  thread->Terminate();
  EXPECT_TRUE(SpinUntil([&] { return freed(); }));
}

bool IsRoot() { return ::geteuid() == 0; }

TEST(drawctl_thread, priority_follows_the_setting_on_the_running_thread) {
  if (!IsRoot()) GTEST_SKIP() << "raising priorities needs root";
  Pacer pacer;
  pacer.thread->SetPriority(0);  // before the start: applied when it begins
  pacer.thread->SetDrawInterval(1);
  pacer.Start();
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
