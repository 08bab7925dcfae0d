#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// How a settings writer waits for the writers' lock, the same on every system: a writer
// needs milliseconds, so a lock held for a second with no write landing belongs to a
// writer that is stuck (stopped, or hung on a dead file system), which must not freeze a
// window; then the write goes ahead without the lock. While other writers' writes land,
// the wait goes on, up to ten seconds in all. After a wait ran out, writes of this process
// do not wait again for five seconds, so a close that writes four keys waits once.
namespace zentaline::platform {

enum class LockTry { Taken, Busy, Unsupported };
enum class LockWait { Taken, Unserialised, Stuck };

class WriterLockWait {
 public:
  // `noLockWaitUntil` (steady-clock nanoseconds) is shared by the writes of one process.
  explicit WriterLockWait(std::atomic<std::int64_t>& noLockWaitUntil)
      : m_noLockWaitUntil(noLockWaitUntil),
        m_patience(Now() >= noLockWaitUntil.load(std::memory_order_relaxed) ? kLockWait : 0) {}

  // Tries `tryLock` until it gives Taken or Unsupported, or until the lock stayed busy for
  // the patience while `stamp()` (what tells that another writer's write landed) did not
  // change.
  template <class TryLock, class Stamp>
  LockWait Wait(TryLock tryLock, Stamp stamp) {
    const std::int64_t start = Now();
    const std::int64_t last = start + kLockWaitMost;
    std::int64_t giveUpAt = start + m_patience;
    auto seen = stamp();
    for (;;) {
      switch (tryLock()) {
        case LockTry::Taken:
          return LockWait::Taken;
        case LockTry::Unsupported:
          return LockWait::Unserialised;
        case LockTry::Busy:
          break;
      }
      const std::int64_t now = Now();
      if (m_patience > 0) {
        auto current = stamp();
        if (!(current == seen)) {
          seen = current;
          giveUpAt = std::min(now + m_patience, last);
        }
      }
      if (now >= giveUpAt) {
        if (m_patience > 0) {
          m_noLockWaitUntil.store(Now() + kStuckLockQuiet, std::memory_order_relaxed);
        }
        return LockWait::Stuck;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

 private:
  static constexpr std::int64_t kLockWait = std::chrono::nanoseconds(std::chrono::seconds(1)).count();
  static constexpr std::int64_t kLockWaitMost =
      std::chrono::nanoseconds(std::chrono::seconds(10)).count();
  static constexpr std::int64_t kStuckLockQuiet =
      std::chrono::nanoseconds(std::chrono::seconds(5)).count();

  static std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  std::atomic<std::int64_t>& m_noLockWaitUntil;
  const std::int64_t m_patience;
};

}  // namespace zentaline::platform
