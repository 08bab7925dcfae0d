#include "qt_ui_services.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace zentaline {

namespace {

QEvent::Type TaskEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class TaskEvent final : public QEvent {
 public:
  explicit TaskEvent(std::function<void()> task) : QEvent(TaskEventType()), task(std::move(task)) {}
  std::function<void()> task;
};

}  // namespace

// The receiver of the tasks, a child of the context. The mutex orders a post against the
// relay's end: a post either reaches a live relay or finds it gone.
struct QtUiThread::Target {
  std::mutex mutex;
  QObject* relay = nullptr;
};

class QtUiThread::Relay final : public QObject {
 public:
  Relay(std::shared_ptr<Target> target, QObject* context)
      : QObject(context), m_target(std::move(target)) {}

  ~Relay() override {
    const std::lock_guard lock(m_target->mutex);
    m_target->relay = nullptr;
  }

  bool event(QEvent* event) override {
    // A task's event was made on the posting thread under the mutex; taking it here is
    // what orders that with this thread, whatever Qt's queue does inside.
    bool isTask = false;
    std::function<void()> task;
    {
      const std::lock_guard lock(m_target->mutex);
      isTask = event->type() == TaskEventType();
      if (isTask) task = std::move(static_cast<TaskEvent*>(event)->task);
    }
    if (!isTask) return QObject::event(event);
    // The task may destroy the context, and this relay with it: nothing of the relay is
    // touched after it has run.
    if (task) task();
    return true;
  }

 private:
  std::shared_ptr<Target> m_target;
};

QtUiThread::QtUiThread(QObject* context) : m_target(std::make_shared<Target>()) {
  if (context != nullptr) m_target->relay = new Relay(m_target, context);
}

// The relay stays with its context: this object may go on another thread.
QtUiThread::~QtUiThread() = default;

void QtUiThread::Post(std::function<void()> task) {
  const std::lock_guard lock(m_target->mutex);
  if (m_target->relay == nullptr) return;
  QCoreApplication::postEvent(m_target->relay, new TaskEvent(std::move(task)));
}

QtUiTimer::QtUiTimer(std::function<void()> onTimeout) {
  QObject::connect(&m_timer, &QTimer::timeout, std::move(onTimeout));
}

void QtTickQueue::Post() {
  if (!m_queued.exchange(true)) QCoreApplication::postEvent(m_receiver, new QEvent(kEvent));
}

bool QtTickQueue::Handle(QEvent* event, const std::function<int()>& outstanding,
                         const std::function<void()>& step) {
  if (event->type() != kEvent) return false;
  m_queued.store(false);
  if (outstanding() > 1) Post();
  step();
  return true;
}

namespace {

const char* TickReportPath() {
  const char* path = std::getenv("ZENTALINE_TICK_REPORT");
  return path != nullptr && *path != '\0' ? path : nullptr;
}

}  // namespace

void StartTickReports(QObject* owner, std::function<void()> write) {
  if (TickReportPath() == nullptr) return;
  auto* timer = new QTimer(owner);
  QObject::connect(timer, &QTimer::timeout, owner, std::move(write));
  timer->start(250);
}

void SaveTickReportFile(const std::string& report) {
  const char* path = TickReportPath();
  if (path == nullptr) return;
  const std::string temporary = std::string(path) + ".new";
  if (std::FILE* file = std::fopen(temporary.c_str(), "w")) {
    std::fputs(report.c_str(), file);
    std::fclose(file);
    std::rename(temporary.c_str(), path);
  }
}

}  // namespace zentaline
