#include "frame_source_x11.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QThread>

#include <xcb/present.h>
#include <xcb/randr.h>

#include "x_display.h"

#include <cstdlib>

namespace zentaline::platform {
namespace {

// A wait that sees no frame this long returns all the same (an unmapped window's frames
// may stop), so that the pacing thread goes on and sees a stop request.
constexpr int kMaxWaitMs = 100;

template <typename T>
struct FreeReply {
  void operator()(T* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// The refresh period of the first active output in RandR's view, 0 when none is known.
std::int64_t RandrPeriodNs(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
  if (randr == nullptr || !randr->present) return 0;
  Reply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
      connection, xcb_randr_query_version(connection, 1, 3), nullptr));
  if (!version || (version->major_version == 1 && version->minor_version < 3)) return 0;
  Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
      xcb_randr_get_screen_resources_current_reply(
          connection, xcb_randr_get_screen_resources_current(connection, window), nullptr));
  if (!resources) return 0;
  const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
  const xcb_randr_mode_info_t* modes =
      xcb_randr_get_screen_resources_current_modes(resources.get());
  const int modeCount = xcb_randr_get_screen_resources_current_modes_length(resources.get());
  for (int i = 0; i < xcb_randr_get_screen_resources_current_crtcs_length(resources.get()); ++i) {
    Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
        connection, xcb_randr_get_crtc_info(connection, crtcs[i], resources->config_timestamp),
        nullptr));
    if (!crtc || crtc->mode == XCB_NONE) continue;
    for (int m = 0; m < modeCount; ++m) {
      const xcb_randr_mode_info_t& mode = modes[m];
      if (mode.id != crtc->mode || mode.dot_clock == 0 || mode.htotal == 0 || mode.vtotal == 0)
        continue;
      const double hz = static_cast<double>(mode.dot_clock) /
                        (static_cast<double>(mode.htotal) * static_cast<double>(mode.vtotal));
      if (hz >= 1.0 && hz <= 1000.0) return static_cast<std::int64_t>(1e9 / hz);
    }
  }
  return 0;
}

}  // namespace

FrameSourceX11::FrameSourceX11(xcb_window_t window)
    : m_window(window), m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// On the pacing thread's first wait: a window that never moves smoothly has no second
// connection, whose events nobody would read.
void FrameSourceX11::Open() {
  m_opened = true;
  const xcb_window_t window = m_window;
  m_connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(m_connection) != 0) DropConnection();
  if (m_connection != nullptr) {
    if (const std::int64_t period = RandrPeriodNs(m_connection, window); period > 0)
      m_counter = RefreshCounter(period);

    // This connection's own interest in the window: its mapping and visibility.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    if (attributes) m_mapped.store(attributes->map_state == XCB_MAP_STATE_VIEWABLE);

    const xcb_query_extension_reply_t* present =
        xcb_get_extension_data(m_connection, &xcb_present_id);
    if (present != nullptr && present->present) {
      Reply<xcb_present_query_version_reply_t> version(xcb_present_query_version_reply(
          m_connection, xcb_present_query_version(m_connection, 1, 0), nullptr));
      if (version) {
        m_present = true;
        m_presentOpcode = present->major_opcode;
        m_eventId = xcb_generate_id(m_connection);
        xcb_present_select_input(m_connection, m_eventId, window,
                                 XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
      }
    }
    xcb_flush(m_connection);
  }
}

FrameSourceX11::~FrameSourceX11() {
  // The last owner may be a pacing thread that outlived the window: the notifiers go on
  // the thread they belong to.
  for (QObject* object : {static_cast<QObject*>(m_connectionReady.release()),
                          static_cast<QObject*>(m_timerReady.release())}) {
    if (object == nullptr) continue;
    if (object->thread() == QThread::currentThread())
      delete object;
    else
      object->deleteLater();
  }
  if (m_timerFd >= 0) close(m_timerFd);
  if (m_connection != nullptr) xcb_disconnect(m_connection);
  if (m_wakeFd >= 0) close(m_wakeFd);
}

void FrameSourceX11::Interrupt() {
  m_interrupted.store(true);
  if (m_wakeFd >= 0) {
    const std::uint64_t one = 1;
    // A full counter already wakes the poll.
    [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
  }
}

void FrameSourceX11::HandleEvent(xcb_generic_event_t* event) {
  switch (event->response_type & 0x7F) {
    case XCB_MAP_NOTIFY:
      m_mapped.store(true);
      break;
    case XCB_UNMAP_NOTIFY:
      m_mapped.store(false);
      break;
    case XCB_VISIBILITY_NOTIFY:
      m_obscured.store(reinterpret_cast<xcb_visibility_notify_event_t*>(event)->state ==
                       XCB_VISIBILITY_FULLY_OBSCURED);
      break;
    case XCB_GE_GENERIC: {
      auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
      if (generic->extension != m_presentOpcode || generic->event_type != XCB_PRESENT_COMPLETE_NOTIFY)
        break;
      auto* complete = reinterpret_cast<xcb_present_complete_notify_event_t*>(event);
      if (complete->kind != XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC || complete->serial != m_serial)
        break;
      m_requested = false;
      m_completed = true;
      m_lastMsc = complete->msc;
      m_lastUst = complete->ust;
      break;
    }
    default:
      break;
  }
}

bool FrameSourceX11::DrainEvents() {
  if (m_connection == nullptr) return false;
  // One read of the socket, then what it brought.
  for (xcb_generic_event_t* event = xcb_poll_for_event(m_connection); event != nullptr;
       event = xcb_poll_for_queued_event(m_connection)) {
    HandleEvent(event);
    std::free(event);
  }
  return xcb_connection_has_error(m_connection) == 0;
}

// The connection is gone (or was never made): the timer goes on alone, at the period known
// so far.
void FrameSourceX11::DropConnection() {
  m_present = false;
  if (m_connection != nullptr) xcb_disconnect(m_connection);
  m_connection = nullptr;
}

void FrameSourceX11::RequestFrame(xcb_connection_t* connection, std::uint64_t msc) {
  // The first request names a frame gone by, so that its answer tells the counter now;
  // each later one the frame after the last seen, unless told which.
  ++m_serial;
  if (msc == 0 && m_haveMsc) msc = m_lastMsc + 1;
  xcb_present_notify_msc(connection, m_window, m_serial, msc, 0, 0);
  m_requested = true;
}

std::optional<std::int64_t> FrameSourceX11::CompletedFrame() {
  if (!m_completed) return std::nullopt;
  m_completed = false;
  // The first answer, to a frame gone by, comes at once, stamped with the time it was
  // sent rather than a frame's: it tells the counter only.
  if (!m_haveMsc) {
    m_haveMsc = true;
    return std::nullopt;
  }
  return m_counter.Sample(m_lastMsc, static_cast<std::int64_t>(m_lastUst) * 1000);
}

std::int64_t FrameSourceX11::WaitForFrame() {
  if (!m_opened) Open();
  if (!m_present) return TimerFrame();
  while (!m_interrupted.load()) {
    if (!m_requested) {
      RequestFrame(m_connection);
      xcb_flush(m_connection);
    }
    if (!DrainEvents()) {
      DropConnection();
      return TimerFrame();
    }
    if (m_completed) {
      if (const std::optional<std::int64_t> frame = CompletedFrame()) return *frame;
      continue;
    }
    pollfd fds[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    const int ready = poll(fds, m_wakeFd >= 0 ? 2 : 1, kMaxWaitMs);
    if (ready == 0) return SteadyNowNs();
  }
  return SteadyNowNs();
}

// Frame k at the first frame's time + k periods, each waited for until its own time (a
// timeout of nanoseconds, never Qt's whole milliseconds: a 16 ms timer runs at 62.5 Hz),
// while the window's events are read as they come.
std::int64_t FrameSourceX11::TimerFrame() {
  std::int64_t now = SteadyNowNs();
  const std::int64_t frame = m_schedule.Next(now, m_counter.PeriodNs());
  while (!m_interrupted.load() && (now = SteadyNowNs()) < frame) {
    const std::int64_t left = frame - now;
    const timespec timeout{static_cast<time_t>(left / 1'000'000'000),
                           static_cast<long>(left % 1'000'000'000)};
    pollfd fds[2];
    nfds_t count = 0;
    if (m_wakeFd >= 0) fds[count++] = {m_wakeFd, POLLIN, 0};
    if (m_connection != nullptr) fds[count++] = {xcb_get_file_descriptor(m_connection), POLLIN, 0};
    ppoll(fds, count, &timeout, nullptr);
    if (!DrainEvents()) DropConnection();
  }
  return frame;
}

bool FrameSourceX11::Watch(std::function<void(std::int64_t timeNs)> frame) {
  Unwatch();
  if (!m_opened) Open();
  if (!StartWatchTimer()) return false;
  m_watcher = std::move(frame);
  m_watching = true;
  if (!m_present) return true;
  // Qt's connection, which this thread's copies go on.
  m_application = ApplicationConnection();
  if (!m_connectionReady) {
    m_connectionReady = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection),
                                                          QSocketNotifier::Read);
    QObject::connect(m_connectionReady.get(), &QSocketNotifier::activated,
                     [this] { WatchedReady(); });
  }
  m_connectionReady->setEnabled(true);
  // A request still on its way from an earlier wait is answered all the same; events read
  // into the connection's queue already wake no notifier, so they are taken now.
  if (!m_requested) {
    // Where the counter is known, the frame after the one now (a frame gone by is answered
    // at once, stamped with no frame's time).
    RequestFrame(m_connection, m_counter.Anchored() ? m_counter.NextMsc(SteadyNowNs()) : 0);
    xcb_flush(m_connection);
  }
  WatchedReady();
  return true;
}

// The notifiers stay (disabled) until the source goes: a close inside a frame's work ends
// the watch from within their own signal.
void FrameSourceX11::Unwatch() {
  m_watching = false;
  if (m_connectionReady) m_connectionReady->setEnabled(false);
  if (m_timerReady) {
    m_timerReady->setEnabled(false);
    const itimerspec disarmed{};
    timerfd_settime(m_timerFd, 0, &disarmed, nullptr);
  }
}

void FrameSourceX11::Tell(std::int64_t timeNs) {
  // A copy: the watcher may end this watch and begin another.
  const std::function<void(std::int64_t)> watcher = m_watcher;
  watcher(timeNs);
}

void FrameSourceX11::WatchedReady() {
  if (!m_watching) return;
  if (!DrainEvents()) {
    m_connectionReady->setEnabled(false);
    DropConnection();
    return;
  }
  if (!m_completed) return;
  const bool first = !m_haveMsc;
  CompletedFrame();
  if (first) {
    // The first answer tells the counter only: the frame after it gives the first time.
    RequestFrame(m_connection);
    xcb_flush(m_connection);
    return;
  }
  // Setting the timer clears what it has counted: a frame it has brought and its notifier
  // not yet told goes first.
  if (const std::uint64_t expired = TimerExpirations(); expired > 0) {
    TimerFrames(expired);
    if (!m_watching) return;
  }
  // The timer's frames follow the counter's from here on.
  ArmWatchTimer(SteadyNowNs());
}

bool FrameSourceX11::StartWatchTimer() {
  if (m_timerFd < 0) m_timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (m_timerFd < 0) return false;
  if (!m_timerReady) {
    m_timerReady = std::make_unique<QSocketNotifier>(m_timerFd, QSocketNotifier::Read);
    QObject::connect(m_timerReady.get(), &QSocketNotifier::activated, [this] { WatchedTimer(); });
  }
  if (!ArmWatchTimer(SteadyNowNs())) return false;
  m_timerReady->setEnabled(true);
  return true;
}

bool FrameSourceX11::ArmWatchTimer(std::int64_t now) {
  // The next frame: where the counter puts it once an answer has anchored it, else one
  // period from now.
  const std::int64_t next = m_counter.NextFrameNs(now);
  m_timerPeriod = m_counter.PeriodNs();
  m_timerStart = next - m_timerPeriod;
  m_timerFrames = 0;
  m_framesToCheck = static_cast<std::int64_t>(m_counter.TakeSampleSpan());
  const auto spec = [](std::int64_t ns) {
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  };
  // Frame k at the start + k periods, on the steady clock (CLOCK_MONOTONIC), as the
  // server's frame times are.
  const itimerspec schedule{spec(m_timerPeriod), spec(next)};
  return timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &schedule, nullptr) == 0;
}

std::uint64_t FrameSourceX11::TimerExpirations() {
  std::uint64_t expired = 0;
  if (read(m_timerFd, &expired, sizeof expired) != sizeof expired) return 0;
  return expired;
}

void FrameSourceX11::WatchedTimer() {
  const std::uint64_t expired = TimerExpirations();
  if (expired > 0 && m_watching) TimerFrames(expired);
}

void FrameSourceX11::TimerFrames(std::uint64_t expired) {
  // Frames missed (the thread was held up) are skipped, not caught up one by one.
  m_timerFrames += expired;
  xcb_connection_t* requests = nullptr;
  if (m_present) {
    // Now and then the counter is asked again, for the frame after this one, so that the
    // timer keeps to the display's phase and period; the request goes with this frame's
    // copy, on the application's connection.
    m_framesToCheck -= static_cast<std::int64_t>(expired);
    if (m_framesToCheck <= 0 && !m_requested && m_counter.Anchored()) {
      requests = m_application != nullptr ? m_application : m_connection;
      RequestFrame(requests, m_counter.NextMsc(SteadyNowNs()));
    }
  } else if (!DrainEvents()) {
    DropConnection();
  }
  Tell(m_timerStart + static_cast<std::int64_t>(m_timerFrames) * m_timerPeriod);
  // Sent with the copy already, unless nothing moved.
  if (requests != nullptr) xcb_flush(requests);
}

}  // namespace zentaline::platform
