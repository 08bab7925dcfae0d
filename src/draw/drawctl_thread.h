#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "frame_source.h"
#include "thread_priority.h"
#include "ui_services.h"

// The caption window's pacing thread: posts one tick, sleeps DrawInterval milliseconds,
// and repeats until it is asked to stop; then it runs its end handler on the UI thread
// (waiting until that has returned) and frees itself. While smooth motion is on, it waits
// for the next display frame of its frame source instead of sleeping, and posts one tick
// per frame; the window then takes the frame's time from FrameTime(). Where the UI thread
// watches the frames itself, the loop just waits for its stop. It touches nothing of the
// window but the two callables it is given.
//
// Ownership: create it with new, on the UI thread; it is created suspended.
// Once started it frees itself right after its end handler has returned, so the owner
// drops its pointer inside the end handler and never deletes it. A thread that was never
// started is freed with Discard(). An owner that goes away while the thread runs calls
// Discard() first: from then on the thread neither posts nor runs its end handler, and it
// frees itself when its current sleep ends. (An end handler that the UI thread drops
// unrun, as when its window is gone, also releases the thread.)
//
// The object frees itself, but the system's thread is the owner's: Start() hands it over,
// and the owner joins it once it has dropped its pointer (after the end handler, or after
// Discard), when it ends within moments. So no program ends while its pacing thread still
// runs: the program's end tears down the runtime's and the system's state (static
// objects, thread-local storage, the process under Wine) that a thread still running
// would use.
namespace zentaline {

class TDrawCtl_Thread {
 public:
  // Ticks posted and not yet reported handled; beyond this, ticks are dropped until the
  // window catches up (as a full message queue refuses posts).
  static constexpr int kMaxOutstandingTicks = 10000;
  // The longest a stop request waits for the current sleep to end.
  static constexpr std::chrono::milliseconds kMaxStopDelay{5000};
  // Sleeps up to this long are one plain sleep; a discarded thread may take this long to go.
  static constexpr std::int32_t kPlainSleepMaxMs = 50;

  // `postTick` runs on the pacing thread and must be thread-safe (it posts the window its
  // tick); it returns false when the system refused the post, which then does not count
  // as outstanding. `onEnd` is posted to `ui` and runs there while the pacing thread waits
  // for it to return.
  TDrawCtl_Thread(std::shared_ptr<UiThread> ui, std::function<bool()> postTick,
                  std::function<void()> onEnd);
  TDrawCtl_Thread(const TDrawCtl_Thread&) = delete;
  TDrawCtl_Thread& operator=(const TDrawCtl_Thread&) = delete;

  // The priority of the `threadpri` setting (its low byte; values outside 0..6 give
  // normal). Before Start it is kept and applied when the thread begins; a level the
  // system refuses falls back to the nearest allowed lower one, without error.
  void SetPriority(std::int32_t threadPri);
  // Milliseconds slept after each tick, taken anew at each loop; negative sleeps 0 ms.
  void SetDrawInterval(std::int32_t ms);
  // Where the frames come from while smooth motion is on; set before Start.
  void SetFrameSource(std::shared_ptr<FrameSource> frames);
  // Smooth motion on or off, taken anew at each loop (without a frame source it stays off),
  // and whether the UI thread watches the frames itself (FrameSource::Watch): then the loop
  // posts nothing and only waits for its stop, which keeps the close handshake. The two
  // change together: a loop that read one of them before a change and the other after it
  // would wait for frames that only the UI thread hears of.
  void SetSmooth(bool on, bool framesWatched);
  // The time of the newest frame waited for (steady clock, nanoseconds).
  std::int64_t FrameTime() const { return m_frameTime.load(); }
  // Starts a suspended thread and gives the running system thread, for the owner to join;
  // later calls do nothing and give an empty one.
  [[nodiscard]] std::thread Start();
  // Asks the loop to stop after its current sleep (at most kMaxStopDelay from now);
  // asking again is harmless.
  void Terminate();
  // Frees a thread that was never started. A started one is told to stop and is cut off
  // from its callables: no tick is posted and no end handler runs any more.
  void Discard();
  // The window has handled one tick; all of them (one frame's step covers the rest).
  void TickHandled();
  void AllTicksHandled();

  std::int32_t DrawInterval() const { return m_drawInterval.load(); }
  int OutstandingTicks() const { return m_outstanding.load(); }
  // The system's id of the running thread, 0 before it runs.
  platform::ThreadId ThreadId() const { return m_tid.load(); }
  // The priority in effect (or to be applied at start).
  platform::ThreadPriority AppliedPriority() const;

 private:
  ~TDrawCtl_Thread();
  void Run();
  void Sleep(std::int32_t ms);
  void ApplyPriorityLocked();

  struct Link;
  class EndTask;

  // State shared with the end handler's task on the UI thread.
  std::shared_ptr<Link> m_link;
  std::shared_ptr<UiThread> m_ui;
  std::function<bool()> m_postTick;
  std::atomic<std::int32_t> m_drawInterval{1};
  std::shared_ptr<FrameSource> m_frames;
  // kSmooth and kFramesWatched, read by the loop in one load.
  static constexpr unsigned kSmooth = 1;
  static constexpr unsigned kFramesWatched = 2;
  std::atomic<unsigned> m_mode{0};
  std::atomic<std::int64_t> m_frameTime{0};
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_outstanding{0};
  std::atomic<platform::ThreadId> m_tid{0};
  std::atomic<bool> m_started{false};
  mutable std::mutex m_priorityMutex;
  platform::ThreadPriority m_wanted = platform::ThreadPriority::Normal;
  platform::ThreadPriority m_applied = platform::ThreadPriority::Normal;
};

}  // namespace zentaline
