#include "drawctl_thread.h"

#include <QMetaObject>

#include <chrono>
#include <utility>

namespace zentaline {

TDrawCtl_Thread::TDrawCtl_Thread(QObject* context, std::function<void()> postTick,
                                 std::function<void()> onEnd)
    : m_context(context), m_postTick(std::move(postTick)), m_onEnd(std::move(onEnd)) {}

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

void TDrawCtl_Thread::Terminate() { m_stop.store(true); }

void TDrawCtl_Thread::Discard() {
  if (m_started.load()) {
    Terminate();
    return;
  }
  delete this;
}

void TDrawCtl_Thread::TickHandled() {
  int outstanding = m_outstanding.load();
  while (outstanding > 0 && !m_outstanding.compare_exchange_weak(outstanding, outstanding - 1)) {
  }
}

void TDrawCtl_Thread::Run() {
  {
    const std::lock_guard lock(m_priorityMutex);
    m_tid.store(platform::CurrentThreadId());
    ApplyPriorityLocked();
  }
  while (!m_stop.load()) {
    // Beyond the cap the tick is dropped, as a full message queue refuses a post.
    if (m_outstanding.fetch_add(1) < kMaxOutstandingTicks) {
      m_postTick();
    } else {
      m_outstanding.fetch_sub(1);
    }
    // A stop request takes effect after the current sleep; an interval of up to
    // 2^31 - 1 ms is slept in full, as asked.
    const std::int32_t interval = m_drawInterval.load();
    if (interval > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(interval));
    } else {
      std::this_thread::yield();
    }
  }
  QMetaObject::invokeMethod(m_context, [this] { m_onEnd(); }, Qt::BlockingQueuedConnection);
  delete this;
}

}  // namespace zentaline
