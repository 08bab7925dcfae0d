#include "win32_ui_services.h"

#include <algorithm>
#include <utility>

namespace zentaline {

WindowUiThread::WindowUiThread(HWND window, UINT wakeMessage)
    : m_window(window), m_wakeMessage(wakeMessage) {}

void WindowUiThread::Post(std::function<void()> task) {
  std::function<void()> dropped;
  {
    const std::lock_guard lock(m_mutex);
    if (m_closed) {
      dropped = std::move(task);
    } else {
      m_tasks.push_back(std::move(task));
      // One wake-up per task; a refused one is made up by the next, which runs them all.
      PostMessageW(m_window, m_wakeMessage, 0, 0);
    }
  }
  // Destroyed outside the lock: a task's destruction may post again.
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
