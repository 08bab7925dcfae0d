#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "frame_source.h"

class QSocketNotifier;

namespace zentaline::platform {

// The display frames of one caption window, on an X connection of its own so that waiting
// for them never wakes Qt's event thread. Where the server has the Present extension, each
// frame is a PresentCompleteNotify for a NotifyMSC request; its time is worked out from the
// frame counter (MSC) and the refresh period measured over many frames, since the times the
// server stamps jitter. Before that period is known it is RandR's refresh rate of the
// screen, else 60 Hz. Without Present, an absolute periodic timer at that period stands in.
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
  std::int64_t TimerFrame();
  // Sends the NotifyMSC request for the next frame (or, at the first, for the counter now).
  void RequestFrame(xcb_connection_t* connection, std::uint64_t msc = 0);
  // The counter's next frame after now, as the anchor and the period put it.
  std::uint64_t NextMsc() const;
  // A frame seen among the events: its time, or nothing (the first answer only tells the
  // counter).
  std::optional<std::int64_t> CompletedFrame();
  // While watched: what the connection or the timer has brought.
  void WatchedReady();
  void Tell(std::int64_t timeNs);
  void WatchedTimer();
  // Tells the last of the timer's `expired` frames.
  void TimerFrames(std::uint64_t expired);
  bool StartWatchTimer();
  // Sets the timer to frame times on from `now`; false when the system refuses.
  bool ArmWatchTimer(std::int64_t now);
  std::int64_t FrameTimeOf(std::uint64_t msc, std::uint64_t ust);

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

  // The anchor frame that frame times count from, and the period.
  std::uint64_t m_anchorMsc = 0;
  std::int64_t m_anchorNs = 0;
  // The frame the period is measured from, and the span of the next measure.
  std::uint64_t m_measureMsc = 0;
  std::int64_t m_measureNs = 0;
  std::uint64_t m_nextMeasure = 0;
  int m_outliers = 0;
  bool m_anchored = false;
  std::int64_t m_period = kDefaultFramePeriodNs;

  // Without Present: the time of the next frame of the timer.
  std::int64_t m_next = 0;

  // While watched.
  bool m_watching = false;
  std::function<void(std::int64_t)> m_watcher;
  std::unique_ptr<QSocketNotifier> m_connectionReady;
  xcb_connection_t* m_application = nullptr;
  int m_timerFd = -1;
  std::unique_ptr<QSocketNotifier> m_timerReady;
  std::int64_t m_timerStart = 0;
  std::uint64_t m_timerFrames = 0;
  // Timer frames until the counter is asked again, and the span after the next answer.
  std::int64_t m_framesToCheck = 0;
  std::uint64_t m_checkSpan = 1;
};

}  // namespace zentaline::platform
