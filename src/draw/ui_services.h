#pragma once

#include <functional>

// What the caption window's logic needs of its face's event loop: a way onto the UI
// thread for the pacing thread, and a repeating timer for the change timer. The Qt face
// gives Qt's event queue and QTimer, the Win32 face posted messages and a window timer.
namespace zentaline {

// The UI thread's event loop, seen from another thread.
class UiThread {
 public:
  virtual ~UiThread() = default;
  // Queues `task` to run on the UI thread; callable from any thread. A task that can no
  // longer run there (its window is gone) is destroyed without being called, on whatever
  // thread finds that out.
  virtual void Post(std::function<void()> task) = 0;
};

// A repeating timer of the UI thread; its timeout callable is given when it is made.
class UiTimer {
 public:
  virtual ~UiTimer() = default;
  // Starts the countdown anew with `ms` milliseconds (more than 0), repeating.
  virtual void Start(int ms) = 0;
  virtual void Stop() = 0;
  // Milliseconds until the next timeout, -1 when stopped.
  virtual int RemainingTime() const = 0;
};

}  // namespace zentaline
