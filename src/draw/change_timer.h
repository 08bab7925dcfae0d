#pragma once

#include <cstdint>
#include <memory>

#include "ui_services.h"

// The caption window's text-change timer: a timer on the UI thread whose interval 0 means
// stopped and whose countdown is not restarted when the interval is set to the value it
// already has. It starts enabled with 1000 ms.
namespace zentaline {

class ChangeTimer {
 public:
  static constexpr int kInitialIntervalMs = 1000;

  // `timer` is the face's timer, its timeout callable already given.
  explicit ChangeTimer(std::unique_ptr<UiTimer> timer);

  // 0 or negative stops the timer; more than fits a 32-bit interval gives the largest
  // one; a value different from the current one restarts the countdown.
  void SetInterval(std::int64_t ms);
  // The interval in effect (0 when stopped).
  int Interval() const { return m_interval; }
  bool IsActive() const { return m_interval != 0; }
  // Milliseconds until the next timeout, -1 when stopped.
  int RemainingTime() const { return m_timer->RemainingTime(); }

 private:
  std::unique_ptr<UiTimer> m_timer;
  int m_interval = 0;
};

}  // namespace zentaline
