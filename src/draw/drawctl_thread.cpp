#include "drawctl_thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <utility>

#include "sleep.h"

namespace zentaline {

// What the pacing thread and the UI thread share about the end of the loop. Every field
// is guarded by `mutex`; taking it is also what orders everything else the two threads
// hand over, whatever the UI thread's queue does inside.
struct TDrawCtl_Thread::Link {
  std::mutex mutex;
  std::condition_variable changed;
  // Discard() was called or the end handler was dropped unrun: no callable runs any more.
  bool abandoned = false;
  bool endStarted = false;
  bool endFinished = false;
  // When the stop was first asked for; a sleep ends at most kMaxStopDelay after it.
  std::optional<std::chrono::steady_clock::time_point> stopTime;
  std::function<void()> onEnd;
};

// The end handler as posted to the UI thread. Every copy of the posted callable shares
// one of these; when the last copy goes without having run (the UI thread dropped it),
// the pacing thread is released.
class TDrawCtl_Thread::EndTask {
 public:
  explicit EndTask(std::shared_ptr<Link> link) : m_link(std::move(link)) {}
  EndTask(const EndTask&) = delete;
  EndTask& operator=(const EndTask&) = delete;

  ~EndTask() {
    const std::lock_guard lock(m_link->mutex);
    if (!m_link->endStarted) {
      m_link->abandoned = true;
      m_link->changed.notify_all();
    }
  }

  void Run() {
    {
      const std::lock_guard lock(m_link->mutex);
      if (m_link->endStarted || m_link->abandoned) return;
      m_link->endStarted = true;
    }
    // The pacing thread waits until the handler has returned, also when it throws (the
    // exception goes on to the application, which shows it).
    struct Finish {
      Link& link;
      ~Finish() {
        const std::lock_guard lock(link.mutex);
        link.endFinished = true;
        link.changed.notify_all();
      }
    } finish{*m_link};
    m_link->onEnd();
  }

 private:
  std::shared_ptr<Link> m_link;
};

TDrawCtl_Thread::TDrawCtl_Thread(std::shared_ptr<UiThread> ui, std::function<bool()> postTick,
                                 std::function<void()> onEnd)
    : m_link(std::make_shared<Link>()), m_ui(std::move(ui)), m_postTick(std::move(postTick)) {
  m_link->onEnd = std::move(onEnd);
}

TDrawCtl_Thread::~TDrawCtl_Thread() = default;

void TDrawCtl_Thread::SetPriority(std::int32_t threadPri) {
  const std::lock_guard lock(m_priorityMutex);
  m_wanted = platform::PriorityFromSetting(threadPri);
  if (m_tid.load() != 0) ApplyPriorityLocked();
}

platform::ThreadPriority TDrawCtl_Thread::AppliedPriority() const {
  const std::lock_guard lock(m_priorityMutex);
  return m_tid.load() != 0 ? m_applied : m_wanted;
}

void TDrawCtl_Thread::ApplyPriorityLocked() {
  // A level that every fallback refused leaves the thread, and the record, as they were.
  if (auto applied = platform::ApplyThreadPriority(m_tid.load(), m_wanted)) m_applied = *applied;
}

void TDrawCtl_Thread::SetDrawInterval(std::int32_t ms) { m_drawInterval.store(ms); }

void TDrawCtl_Thread::SetFrameSource(std::shared_ptr<FrameSource> frames) {
  m_frames = std::move(frames);
}

void TDrawCtl_Thread::SetSmooth(bool on, bool framesWatched) {
  const std::lock_guard lock(m_link->mutex);
  m_mode.store((on ? kSmooth : 0) | (framesWatched ? kFramesWatched : 0));
  m_link->changed.notify_all();
}

std::thread TDrawCtl_Thread::Start() {
  if (m_started.exchange(true)) return {};
  return std::thread([this] { Run(); });
}

void TDrawCtl_Thread::Terminate() {
  const std::lock_guard lock(m_link->mutex);
  if (!m_link->stopTime) m_link->stopTime = std::chrono::steady_clock::now();
  m_stop.store(true);
  m_link->changed.notify_all();
  // A wait for a frame ends at once.
  if (m_frames) m_frames->Interrupt();
}

void TDrawCtl_Thread::Discard() {
  if (!m_started.load()) {
    delete this;
    return;
  }
  // Once the lock is released the thread may free this object at any moment.
  const std::lock_guard lock(m_link->mutex);
  m_link->abandoned = true;
  m_stop.store(true);
  m_link->changed.notify_all();
  if (m_frames) m_frames->Interrupt();
}

void TDrawCtl_Thread::AllTicksHandled() {
  int outstanding = m_outstanding.load();
  while (outstanding > 0 && !m_outstanding.compare_exchange_weak(outstanding, 0)) {
  }
}

void TDrawCtl_Thread::TickHandled() {
  int outstanding = m_outstanding.load();
  while (outstanding > 0 && !m_outstanding.compare_exchange_weak(outstanding, outstanding - 1)) {
  }
}

// A stop request takes effect after the current sleep, so a close waits for it; but a
// sleep never outlasts the request by more than kMaxStopDelay, so that even a huge
// drawinterval leaves the window closable. A discarded thread stops sleeping at once.
// Short sleeps, the usual pacing, are one plain sleep of the system: a timed wait on the
// condition costs several times as much per tick (under Wine it doubles the CPU of a tick
// and halves the tick rate), and they end long before any stop delay matters.
void TDrawCtl_Thread::Sleep(std::int32_t ms) {
  if (ms <= kPlainSleepMaxMs) {
    platform::SleepMilliseconds(ms);
    return;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock lock(m_link->mutex);
  while (!m_link->abandoned) {
    Clock::time_point until = deadline;
    if (m_link->stopTime) until = std::min(deadline, *m_link->stopTime + kMaxStopDelay);
    if (Clock::now() >= until) return;
    m_link->changed.wait_until(lock, until);
  }
}

void TDrawCtl_Thread::Run() {
  {
    const std::lock_guard lock(m_priorityMutex);
    m_tid.store(platform::CurrentThreadId());
    ApplyPriorityLocked();
  }
  bool fineSleep = false;
  while (!m_stop.load()) {
    const unsigned mode = m_mode.load();
    const bool smooth = m_frames && (mode & kSmooth) != 0;
    // Sleeps shorter than a system timer period (15.6 ms on Windows, unless asked
    // otherwise) need the fine timer, for as long as the window paces by sleeping.
    if (const bool fine = !smooth && m_drawInterval.load() < 16; fine != fineSleep) {
      fineSleep = fine;
      platform::UseFineSleep(fine);
    }
    if (smooth && (mode & kFramesWatched) != 0) {
      std::unique_lock lock(m_link->mutex);
      m_link->changed.wait(lock, [this, mode] {
        return m_link->abandoned || m_stop.load() || m_mode.load() != mode;
      });
      if (m_link->abandoned) break;
      continue;
    }
    if (smooth) {
      // The frame first, so that each tick carries the time of a frame that has begun.
      const std::int64_t frame = m_frames->WaitForFrame();
      if (m_stop.load()) break;
      m_frameTime.store(frame);
    }
    {
      const std::lock_guard lock(m_link->mutex);
      if (m_link->abandoned) break;
      // Beyond the cap the tick is dropped, as a full message queue refuses a post.
      int outstanding = m_outstanding.load();
      while (outstanding < kMaxOutstandingTicks &&
             !m_outstanding.compare_exchange_weak(outstanding, outstanding + 1)) {
      }
      if (outstanding < kMaxOutstandingTicks && !m_postTick()) --m_outstanding;
    }
    if (smooth) continue;
    const std::int32_t interval = m_drawInterval.load();
    if (interval > 0) {
      Sleep(interval);
    } else {
      std::this_thread::yield();
    }
  }
  if (fineSleep) platform::UseFineSleep(false);
  // The end handler runs on the UI thread while this thread waits for it; a handler that
  // has begun is always waited for, so this object outlives it. The post is made without
  // the lock: a queue that drops the task at once releases this thread from inside it.
  bool post = false;
  {
    const std::lock_guard lock(m_link->mutex);
    post = !m_link->abandoned;
  }
  if (post) {
    auto task = std::make_shared<EndTask>(m_link);
    m_ui->Post([task] { task->Run(); });
    task.reset();
    std::unique_lock lock(m_link->mutex);
    m_link->changed.wait(lock, [this] {
      return m_link->endFinished || (m_link->abandoned && !m_link->endStarted);
    });
  }
  delete this;
}

}  // namespace zentaline
