#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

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

// The pacing thread's ticks as events of `receiver`, at most one of them in the queue at a
// time; the pacing thread's count of outstanding ticks holds the rest. Qt delivers in one
// go every event posted before it began, so thousands of queued ticks whose steps render
// slowly would hold back the control codes, timers, signals and the close for minutes; one
// event at a time lets all of those in between two steps.
class QtTickQueue {
 public:
  explicit QtTickQueue(QObject* receiver) : m_receiver(receiver) {}

  // Callable from any thread.
  void Post();
  // When `event` is the tick: posts the next one while `outstanding()` ticks are still due
  // after this one, before `step` runs (so that a step that throws does not stop the
  // ticks), runs `step` and returns true. Neither is called for any other event.
  bool Handle(QEvent* event, const std::function<int()>& outstanding,
              const std::function<void()>& step);

 private:
  static constexpr QEvent::Type kEvent = static_cast<QEvent::Type>(QEvent::User + 200);
  QObject* m_receiver;
  std::atomic<bool> m_queued{false};
};

// The opt-in tick report for the benchmarks and the tests: ZENTALINE_TICK_REPORT=path.
// Where it is wanted, a timer of `owner` calls `write` every 250 ms.
void StartTickReports(QObject* owner, std::function<void()> write);
// Replaces the report's file with `report` (written beside it, then renamed over it).
void SaveTickReportFile(const std::string& report);

}  // namespace zentaline
