#include "drawctl_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <utility>

namespace zentaline {

// What the pacing thread and the UI thread share about the end of the loop. Every field
// is guarded by `mutex`; taking it is also what orders everything else the two threads
// hand over, whatever Qt's event queue does inside.
struct TDrawCtl_Thread::Link {
  std::mutex mutex;
  std::condition_variable changed;
  // Discard() was called or the relay is gone: no callable runs any more.
  bool abandoned = false;
  bool endPosted = false;
  bool endStarted = false;
  bool endFinished = false;
  // When the stop was first asked for; a sleep ends at most kMaxStopDelay after it.
  std::optional<std::chrono::steady_clock::time_point> stopTime;
  std::function<void()> onEnd;
};

namespace {

QEvent::Type EndEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace

// Lives on the context's thread (a child of the context) and runs the end handler there
// when the pacing thread posts it the end event.
class TDrawCtl_Thread::EndRelay final : public QObject {
 public:
  EndRelay(std::shared_ptr<Link> link, QObject* context)
      : QObject(context), m_link(std::move(link)) {}

  ~EndRelay() override {
    const std::lock_guard lock(m_link->mutex);
    m_link->abandoned = true;
    m_link->changed.notify_all();
  }

  bool event(QEvent* event) override {
    // The event itself is looked at only by QObject::event, after the lock below.
    bool run = false;
    {
      const std::lock_guard lock(m_link->mutex);
      if (m_link->endPosted && !m_link->endStarted && !m_link->abandoned) {
        m_link->endStarted = true;
        run = true;
      }
    }
    if (run) {
      // The handler may destroy the context, and this relay with it.
      const QPointer<EndRelay> self(this);
      const std::shared_ptr<Link> link = m_link;
      RunEndHandler(link, self);
      if (!self) return true;
    }
    return QObject::event(event);
  }

 private:
  static void RunEndHandler(const std::shared_ptr<Link>& link, const QPointer<EndRelay>& self) {
    // The pacing thread waits until the handler has returned, also when it throws (the
    // exception goes on to the application, which shows it).
    struct Finish {
      const std::shared_ptr<Link>& link;
      const QPointer<EndRelay>& self;
      ~Finish() {
        {
          const std::lock_guard lock(link->mutex);
          link->endFinished = true;
          link->changed.notify_all();
        }
        if (self) self->deleteLater();
      }
    } finish{link, self};
    link->onEnd();
  }

  std::shared_ptr<Link> m_link;
};

TDrawCtl_Thread::TDrawCtl_Thread(QObject* context, std::function<void()> postTick,
                                 std::function<void()> onEnd)
    : m_link(std::make_shared<Link>()), m_postTick(std::move(postTick)) {
  m_link->onEnd = std::move(onEnd);
  m_relay = new EndRelay(m_link, context);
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

void TDrawCtl_Thread::Start() {
  if (m_started.exchange(true)) return;
  m_thread = std::thread([this] { Run(); });
  // The thread frees the object itself; nobody joins it.
  m_thread.detach();
}

void TDrawCtl_Thread::Terminate() {
  const std::lock_guard lock(m_link->mutex);
  if (!m_link->stopTime) m_link->stopTime = std::chrono::steady_clock::now();
  m_stop.store(true);
  m_link->changed.notify_all();
}

void TDrawCtl_Thread::Discard() {
  if (!m_started.load()) {
    delete m_relay;
    delete this;
    return;
  }
  // Once the lock is released the thread may free this object at any moment: only the
  // local copies are used after it.
  const std::shared_ptr<Link> link = m_link;
  EndRelay* relay = m_relay;
  {
    const std::lock_guard lock(link->mutex);
    link->abandoned = true;
    m_stop.store(true);
    link->changed.notify_all();
  }
  relay->deleteLater();
}

void TDrawCtl_Thread::TickHandled() {
  int outstanding = m_outstanding.load();
  while (outstanding > 0 && !m_outstanding.compare_exchange_weak(outstanding, outstanding - 1)) {
  }
}

// A stop request takes effect after the current sleep, so a close waits for it; but a
// sleep never outlasts the request by more than kMaxStopDelay, so that even a huge
// drawinterval leaves the window closable. A discarded thread stops sleeping at once.
void TDrawCtl_Thread::Sleep(std::int32_t ms) {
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
  while (!m_stop.load()) {
    {
      const std::lock_guard lock(m_link->mutex);
      if (m_link->abandoned) break;
      // Beyond the cap the tick is dropped, as a full message queue refuses a post.
      int outstanding = m_outstanding.load();
      while (outstanding < kMaxOutstandingTicks &&
             !m_outstanding.compare_exchange_weak(outstanding, outstanding + 1)) {
      }
      if (outstanding < kMaxOutstandingTicks) m_postTick();
    }
    const std::int32_t interval = m_drawInterval.load();
    if (interval > 0) {
      Sleep(interval);
    } else {
      std::this_thread::yield();
    }
  }
  {
    // The end handler runs on the context's thread while this thread waits for it; a
    // handler that has begun is always waited for, so this object outlives it.
    std::unique_lock lock(m_link->mutex);
    if (!m_link->abandoned) {
      m_link->endPosted = true;
      QCoreApplication::postEvent(m_relay, new QEvent(EndEventType()));
      m_link->changed.wait(lock, [this] {
        return m_link->endFinished || (m_link->abandoned && !m_link->endStarted);
      });
    }
  }
  delete this;
}

}  // namespace zentaline
