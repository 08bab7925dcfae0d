#include "thread_priority_win32.h"

#include <windows.h>

namespace zentaline::platform {

int SystemPriorityValue(ThreadPriority level) {
  switch (level) {
    case ThreadPriority::Idle: return THREAD_PRIORITY_IDLE;
    case ThreadPriority::Lowest: return THREAD_PRIORITY_LOWEST;
    case ThreadPriority::BelowNormal: return THREAD_PRIORITY_BELOW_NORMAL;
    case ThreadPriority::Normal: return THREAD_PRIORITY_NORMAL;
    case ThreadPriority::AboveNormal: return THREAD_PRIORITY_ABOVE_NORMAL;
    case ThreadPriority::Highest: return THREAD_PRIORITY_HIGHEST;
    case ThreadPriority::TimeCritical: return THREAD_PRIORITY_TIME_CRITICAL;
  }
  return THREAD_PRIORITY_NORMAL;
}

ThreadId CurrentThreadId() { return static_cast<ThreadId>(GetCurrentThreadId()); }

std::optional<ThreadPriority> ApplyThreadPriority(ThreadId tid, ThreadPriority wanted) {
  const HANDLE thread = OpenThread(THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION, FALSE,
                                   static_cast<DWORD>(tid));
  if (thread == nullptr) return std::nullopt;
  std::optional<ThreadPriority> applied;
  for (auto level = static_cast<int>(wanted); level >= 0 && !applied; --level) {
    const auto candidate = static_cast<ThreadPriority>(level);
    if (SetThreadPriority(thread, SystemPriorityValue(candidate))) applied = candidate;
  }
  CloseHandle(thread);
  return applied;
}

}  // namespace zentaline::platform
