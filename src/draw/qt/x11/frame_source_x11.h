#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "frame_source.h"
#include "refresh_counter.h"

class QSocketNotifier;

namespace zentaline::platform {

// The display frames of one caption window, on an X connection of its own. Where the
// server has the Present extension, a frame waited for is a PresentCompleteNotify for a
// NotifyMSC request; its time comes from the frame counter (MSC) and the counter's stamps
// through a RefreshCounter, since the stamps jitter. Before the period is measured it is
// RandR's refresh rate of the screen, else 60 Hz. Without Present, an absolute periodic
// timer at that period stands in.
//
// The same connection watches the window's mapping and visibility (each X client has its
// own event mask on a window), so that the form can leave out frames nobody would see.
// WaitForFrame runs on one thread only (the pacing thread), which opens the connection at
// its first wait. Watched instead, the source tells its frames on the thread of Qt's event
// loop (which then opens the connection): an absolute periodic timer (timerfd) wakes that
// thread at each frame. With Present, the timer keeps to the display's frames: the
// counter is asked again soon after a start and then about once a second, and each answer
// sets the timer's phase and period afresh. An answer for every frame would cost the
// server a wake-up of its own at each frame, on top of the one for the frame's copy.
class FrameSourceX11 final : public FrameSource {
 public:
  explicit FrameSourceX11(xcb_window_t window);
  ~FrameSourceX11() override;
  FrameSourceX11(const FrameSourceX11&) = delete;
  FrameSourceX11& operator=(const FrameSourceX11&) = delete;

  std::int64_t WaitForFrame() override;
  void Interrupt() override;
  bool Watch(std::function<void(std::int64_t timeNs)> frame) override;
  void Unwatch() override;

  // As far as the events seen so far tell; any thread. A shaped window's visibility
  // follows its shape, which is empty until its first frame: the caller decides whether
  // being obscured counts.
  bool Mapped() const { return m_mapped.load(); }
  bool FullyObscured() const { return m_obscured.load(); }
  // Whether frames come from the Present extension (else from the timer).

 private:
  void Open();
  void HandleEvent(xcb_generic_event_t* event);
  // Handles what the connection holds; false once it has failed.
  bool DrainEvents();
  void DropConnection();
  std::int64_t TimerFrame();
  // Sends the NotifyMSC request for the next frame (or, at the first, for the counter now).
  void RequestFrame(xcb_connection_t* connection, std::uint64_t msc = 0);
  // A frame seen among the events: its time, or nothing (the first answer only tells the
  // counter).
  std::optional<std::int64_t> CompletedFrame();
  // While watched: what the connection or the timer has brought.
  void WatchedReady();
  void Tell(std::int64_t timeNs);
  void WatchedTimer();
  // What the timer has counted since it was last read (0: nothing).
  std::uint64_t TimerExpirations();
  // Tells the last of the timer's `expired` frames.
  void TimerFrames(std::uint64_t expired);
  bool StartWatchTimer();
  // Sets the timer to frame times on from `now`; false when the system refuses.
  bool ArmWatchTimer(std::int64_t now);

  bool m_opened = false;
  xcb_connection_t* m_connection = nullptr;
  xcb_window_t m_window = 0;
  int m_wakeFd = -1;
  std::atomic<bool> m_interrupted{false};
  // Until the connection is open: a window that nothing is known of counts as shown.
  std::atomic<bool> m_mapped{true};
  std::atomic<bool> m_obscured{false};

  bool m_present = false;
  std::uint8_t m_presentOpcode = 0;
  std::uint32_t m_eventId = 0;
  std::uint32_t m_serial = 0;
  bool m_requested = false;
  bool m_completed = false;
  std::uint64_t m_lastMsc = 0;
  std::uint64_t m_lastUst = 0;
  bool m_haveMsc = false;

  // The display's frames as the answers tell them; before any, RandR's period or 60 Hz.
  RefreshCounter m_counter{kDefaultFramePeriodNs};

  // Without Present, for the pacing thread: the timer's frames.
  FrameSchedule m_schedule;

  // While watched.
  bool m_watching = false;
  std::function<void(std::int64_t)> m_watcher;
  std::unique_ptr<QSocketNotifier> m_connectionReady;
  xcb_connection_t* m_application = nullptr;
  int m_timerFd = -1;
  std::unique_ptr<QSocketNotifier> m_timerReady;
  std::int64_t m_timerStart = 0;
  std::uint64_t m_timerFrames = 0;
  // The timer's period as last set, and the timer frames until the counter is asked again.
  std::int64_t m_timerPeriod = kDefaultFramePeriodNs;
  std::int64_t m_framesToCheck = 0;
};

}  // namespace zentaline::platform
