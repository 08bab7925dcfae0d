#include "thread_priority.h"

namespace zentaline::platform {

ThreadPriority PriorityFromSetting(std::int32_t threadPri) {
  const auto lowByte = static_cast<std::uint32_t>(threadPri) & 0xFFu;
  if (lowByte > static_cast<std::uint32_t>(ThreadPriority::TimeCritical)) {
    return ThreadPriority::Normal;
  }
  return static_cast<ThreadPriority>(lowByte);
}

}  // namespace zentaline::platform
