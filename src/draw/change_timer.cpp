#include "change_timer.h"

#include <limits>
#include <utility>

namespace zentaline {

ChangeTimer::ChangeTimer(std::unique_ptr<UiTimer> timer) : m_timer(std::move(timer)) {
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
    m_timer->Stop();
  } else {
    m_timer->Start(interval);
  }
}

}  // namespace zentaline
