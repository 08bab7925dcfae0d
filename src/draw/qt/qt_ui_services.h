#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

#include "ui_services.h"

// The Qt face's event-loop services for the caption window's logic.
namespace zentaline {

// Runs posted tasks on the thread of a context object, through Qt's event queue. Once the
// context is destroyed (or when there is none) posted tasks are dropped; tasks still
// queued then are destroyed with their events.
class QtUiThread final : public UiThread {
 public:
  explicit QtUiThread(QObject* context);
  ~QtUiThread() override;
  QtUiThread(const QtUiThread&) = delete;
  QtUiThread& operator=(const QtUiThread&) = delete;

  void Post(std::function<void()> task) override;

 private:
  struct Target;
  class Relay;
  std::shared_ptr<Target> m_target;
};

// A QTimer on the thread that makes it.
class QtUiTimer final : public UiTimer {
 public:
  explicit QtUiTimer(std::function<void()> onTimeout);

  void Start(int ms) override { m_timer.start(ms); }
  void Stop() override { m_timer.stop(); }
  int RemainingTime() const override { return m_timer.remainingTime(); }

 private:
  QTimer m_timer;
};

}  // namespace zentaline
