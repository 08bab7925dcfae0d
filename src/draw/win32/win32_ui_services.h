#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "ui_services.h"

// The Win32 face's event-loop services for the caption window's logic: tasks run on the
// window's thread through a posted wake-up message, and the change timer is a window timer.
namespace zentaline {

// Tasks for the thread of one window. The window calls RunTasks when the wake-up message
// arrives and Close when it is destroyed; tasks still queued then, and tasks posted
// afterwards, are destroyed without being run.
class WindowUiThread final : public UiThread {
 public:
  WindowUiThread(HWND window, UINT wakeMessage);

  void Post(std::function<void()> task) override;
  // Posts the wake-up again where a post from the window's thread found the queue full;
  // called by the window for each message it handles.
  void WakeIfLost();
  void RunTasks();
  void Close();

 private:
  std::mutex m_mutex;
  HWND m_window;
  UINT m_wakeMessage;
  bool m_closed = false;
  std::atomic<bool> m_wakeLost{false};
  std::deque<std::function<void()>> m_tasks;
};

// A repeating SetTimer timer of `window` with the id `id`; the window hands WM_TIMER of that
// id to Elapsed.
class WindowTimer final : public UiTimer {
 public:
  WindowTimer(HWND window, UINT_PTR id, std::function<void()> onTimeout);
  ~WindowTimer() override;

  void Start(int ms) override;
  void Stop() override;
  int RemainingTime() const override;
  void Elapsed();

 private:
  HWND m_window;
  UINT_PTR m_id;
  std::function<void()> m_onTimeout;
  int m_interval = 0;  // 0: stopped
  ULONGLONG m_due = 0;
};

}  // namespace zentaline
