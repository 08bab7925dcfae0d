#include "win32_ui_services.h"

#include <algorithm>
#include <utility>

namespace zentaline {

WindowUiThread::WindowUiThread(HWND window, UINT wakeMessage)
    : m_window(window), m_wakeMessage(wakeMessage) {}

void WindowUiThread::Post(std::function<void()> task) {
  {
    const std::lock_guard lock(m_mutex);
    if (!m_closed) {
      m_tasks.push_back(std::move(task));
      task = nullptr;
    }
  }
  // A task that can no longer run is destroyed here, outside the lock: its destruction
  // may post again.
  if (task) return;
  // One wake-up per task; one wake-up runs every task queued by then. A queue full of
  // ticks refuses the post: from another thread it is tried again while the window lives,
  // as the window works the queue down (the pacing thread's end handler must not be lost,
  // or the close would never complete).
  const bool otherThread = GetWindowThreadProcessId(m_window, nullptr) != GetCurrentThreadId();
  while (!PostMessageW(m_window, m_wakeMessage, 0, 0)) {
    if (!otherThread || !IsWindow(m_window)) {
      // The window's own thread cannot wait for room: the next message it handles wakes
      // the queue again (WakeIfLost).
      m_wakeLost = true;
      return;
    }
    {
      const std::lock_guard lock(m_mutex);
      if (m_closed) return;
    }
    Sleep(1);
  }
}

void WindowUiThread::WakeIfLost() {
  if (m_wakeLost.exchange(false) && !PostMessageW(m_window, m_wakeMessage, 0, 0))
    m_wakeLost = true;
}

void WindowUiThread::RunTasks() {
  for (;;) {
    std::function<void()> task;
    {
      const std::lock_guard lock(m_mutex);
      if (m_closed || m_tasks.empty()) return;
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    if (task) task();
  }
}

void WindowUiThread::Close() {
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    dropped.swap(m_tasks);
  }
}

WindowTimer::WindowTimer(HWND window, UINT_PTR id, std::function<void()> onTimeout)
    : m_window(window), m_id(id), m_onTimeout(std::move(onTimeout)) {}

WindowTimer::~WindowTimer() { Stop(); }

void WindowTimer::Start(int ms) {
  m_interval = ms;
  m_due = GetTickCount64() + static_cast<ULONGLONG>(ms);
  SetTimer(m_window, m_id, static_cast<UINT>(ms), nullptr);
}

void WindowTimer::Stop() {
  if (m_interval == 0) return;
  m_interval = 0;
  KillTimer(m_window, m_id);
}

int WindowTimer::RemainingTime() const {
  if (m_interval == 0) return -1;
  const ULONGLONG now = GetTickCount64();
  return now >= m_due ? 0 : static_cast<int>(m_due - now);
}

void WindowTimer::Elapsed() {
  if (m_interval == 0) return;
  m_due = GetTickCount64() + static_cast<ULONGLONG>(m_interval);
  m_onTimeout();
}

}  // namespace zentaline
