#include "change_timer.h"

#include <limits>
#include <utility>

namespace zentaline {

ChangeTimer::ChangeTimer(std::function<void()> onTimeout) {
  QObject::connect(&m_timer, &QTimer::timeout, std::move(onTimeout));
  SetInterval(kInitialIntervalMs);
}

void ChangeTimer::SetInterval(std::int64_t ms) {
  int interval = 0;
  if (ms > std::numeric_limits<int>::max()) {
    interval = std::numeric_limits<int>::max();
  } else if (ms > 0) {
    interval = static_cast<int>(ms);
  }
  if (interval == m_interval) return;
  m_interval = interval;
  if (interval == 0) {
    m_timer.stop();
  } else {
    m_timer.start(interval);
  }
}

}  // namespace zentaline
