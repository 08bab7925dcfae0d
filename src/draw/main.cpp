#include "main.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdlib>
#include <string>
#include <utility>

#include "control_message.h"
#include "drawctl_thread.h"
#include "hit_test.h"
#include "settings.h"
#include "settings_location.h"
#include "text.h"
#include "thread_priority.h"

namespace zentaline {
namespace {

namespace key = settings::window;

}  // namespace

void ApplyRenderGeometry(const RenderMetrics& result, CaptionWindowPort& port) {
  if (result.outerHeight) port.SetOuterHeight(*result.outerHeight);
  if (result.minOuterWidth && port.OuterWidth() < *result.minOuterWidth)
    port.SetOuterWidth(*result.minOuterWidth);
}

class TFM_Main::GeometryChange {
 public:
  explicit GeometryChange(TFM_Main& form) : m_form(form) {
    if (m_form.m_geometryChanges++ == 0) {
      // A size somebody else gave the window is what the change starts from, so it is
      // noted before the form's request makes it its own.
      const SavedGeometry::Rect actual = m_form.m_surface.Geometry();
      m_form.m_savedGeometry.NoteSize(actual);
      m_form.m_geometryReloaded = false;
      m_form.m_widening = 0;
      m_form.m_geometryBase = m_form.m_savedGeometry.Intended(actual);
      m_form.m_pendingGeometry = m_form.m_geometryBase;
    }
  }
  ~GeometryChange() {
    if (--m_form.m_geometryChanges == 0)
      m_form.ApplyGeometry(m_form.m_geometryBase, m_form.m_pendingGeometry);
  }
  GeometryChange(const GeometryChange&) = delete;
  GeometryChange& operator=(const GeometryChange&) = delete;

 private:
  TFM_Main& m_form;
};

TFM_Main::TFM_Main(std::string windowNumber, const std::string& iniPath, CaptionSurface& surface)
    : m_surface(surface),
      m_windowNumber(std::move(windowNumber)),
      m_iniFile(iniPath),
      m_settingsKey(SettingsFileKey(platform::CanonicalSettingsPath(iniPath))),
      m_settings(m_iniFile, settings::WindowSection(m_windowNumber), *this, m_scroll),
      m_textChangeTimer(m_surface.MakeTimer([this] { TextChangeTimerTimer(); })),
      m_startLoad(std::make_unique<IniFile::Load>(m_iniFile)),
      m_text(m_iniFile, m_settings.SectionName()) {
  m_settings.SetInitialWindowColor(kCaptionLayoutColor);
  const char* log = std::getenv("ZENTALINE_PRESENT_LOG");
  if (log != nullptr && *log != '\0') m_presentLog = std::fopen(log, "w");
}

TFM_Main::~TFM_Main() {
  // A thread still running here would post to a window that is gone; it is told to stop
  // and waited for, since the program ends right after.
  if (m_drawThread != nullptr) m_drawThread->Discard();
  if (m_drawThreadRun.joinable()) m_drawThreadRun.join();
  if (m_framesWatched) m_frameSource->Unwatch();
  if (m_presentLog != nullptr) std::fclose(m_presentLog);
}

void TFM_Main::FormCreate() {
  try {
    m_settings.LoadStayOnTop();
    LoadMessageText();
    m_scroll.ReloadPending = false;
  } catch (...) {
    m_surface.ShowCurrentException();
  }
}

void TFM_Main::FirstShow() {
  try {
    FormShow();
  } catch (...) {
    m_surface.ShowCurrentException();
  }
}

void TFM_Main::FormShow() {
  // The start's load ends here, also when a setting below throws.
  const std::unique_ptr<IniFile::Load> startLoad = std::move(m_startLoad);
  m_settings.LoadColorSettings();
  m_settings.LoadFontSettings();
  m_savedGeometry.SetMonitors(m_surface.Monitors());
  {
    GeometryChange change(*this);
    m_settings.LoadScrollSettings();
    LoadGeometry();
    RenderText();
  }
  PlaceOnMonitors(m_surface.Geometry());
  const SavedGeometry::Rect geometry = CurrentGeometry();
  m_scroll.PlaceInitially(geometry.width, geometry.height);
  StartDrawThread();
}

void TFM_Main::StartDrawThread() {
  auto* thread = new TDrawCtl_Thread(
      m_surface.UiLoop(),
      [this] {
        if (!m_surface.PostTick()) return false;
        m_ticksPosted.fetch_add(1, std::memory_order_relaxed);
        return true;
      },
      [this] { DrawThreadEnded(); });
  thread->SetPriority(m_settings.ThreadPri());
  thread->SetDrawInterval(m_settings.DrawInterval());
  m_frameSource = m_surface.Frames();
  thread->SetFrameSource(m_frameSource);
  m_drawThread = thread;
  ApplySmooth();
  m_drawThreadRun = thread->Start();
}

void TFM_Main::ApplySmooth() {
  if (m_drawThread == nullptr) return;
  const bool smooth = m_settings.Smooth();
  if (smooth != m_smoothApplied) m_frameClock.Restart();
  m_smoothApplied = smooth;
  // The thread hears of the watch together with the motion, so that it never waits for
  // frames the UI thread watches.
  WatchFrames(smooth);
  m_drawThread->SetSmooth(smooth, m_framesWatched);
}

void TFM_Main::WatchFrames(bool on) {
  if (on && !m_framesWatched) {
    m_framesWatched =
        m_frameSource && m_frameSource->Watch([this](std::int64_t time) { FrameWatched(time); });
  } else if (!on && m_framesWatched) {
    m_frameSource->Unwatch();
    m_framesWatched = false;
  }
  const platform::ThreadPriority wanted = platform::PriorityFromSetting(m_settings.ThreadPri());
  if (m_framesWatched && (m_uiPrioritySet || wanted != platform::ThreadPriority::Normal)) {
    platform::ApplyThreadPriority(platform::CurrentThreadId(), wanted);
    m_uiPrioritySet = true;
  } else if (!m_framesWatched && m_uiPrioritySet) {
    platform::ApplyThreadPriority(platform::CurrentThreadId(), platform::ThreadPriority::Normal);
    m_uiPrioritySet = false;
  }
}

void TFM_Main::FrameWatched(std::int64_t frameTime) {
  // A frame that comes after the close, or once the pacing thread has ended, does nothing.
  if (m_finished || m_drawThread == nullptr || !m_smoothApplied) return;
  m_ticksPosted.fetch_add(1, std::memory_order_relaxed);
  try {
    SmoothFrame(frameTime);
  } catch (...) {
    m_surface.ShowCurrentException();
  }
}

void TFM_Main::DrawThreadEnded() {
  // The thread frees itself right after this returns.
  m_drawThread = nullptr;
  m_closeAllowed = true;
  m_surface.RequestClose();
}

int TFM_Main::OutstandingTicks() const {
  return m_drawThread != nullptr ? m_drawThread->OutstandingTicks() : 0;
}

void TFM_Main::DrawTick() {
  if (m_drawThread == nullptr || m_drawThread->OutstandingTicks() == 0) return;
  if (m_smoothApplied) {
    // One frame's steps stand for every tick queued so far.
    m_drawThread->AllTicksHandled();
    if (!m_finished) SmoothFrame(m_drawThread->FrameTime());
    return;
  }
  // Counted before the step, so that a step that throws does not stop the ticks.
  m_drawThread->TickHandled();
  // Ticks still queued after the close do nothing.
  if (!m_finished) WMDrawTick();
}

void TFM_Main::SurfaceExposed() { m_frameClock.Invalidate(); }

void TFM_Main::SmoothFrame(std::int64_t frameTime) {
  ++m_frames;
  // Nothing is drawn while it would not be seen; the motion starts again from where it
  // stood when the window shows again.
  if (!m_surface.FrameVisible()) {
    m_frameClock.Skip();
    return;
  }
  std::int64_t time = frameTime;
  if (time == 0) time = SteadyNowNs();
  const std::int64_t before = m_frameClock.StepsRun();
  // Counted also when a step throws.
  struct Count {
    TFM_Main& form;
    std::int64_t before;
    ~Count() { form.m_ticksHandled += form.m_frameClock.StepsRun() - before; }
  } count{*this, before};
  const std::optional<FrameClock::Position> shown = m_frameClock.Frame(
      time, m_settings.DrawInterval(),
      [this] {
        const SavedGeometry::Rect client = m_surface.ClientArea();
        return FrameClock::ClientSize{client.width, client.height};
      },
      m_scroll, *this);
  if (shown) PresentAt(shown->x, shown->y);
}

void TFM_Main::PresentAt(std::int32_t x, std::int32_t y) {
  ++m_presents;
  m_surface.Present(x, y);
  if (m_presentLog != nullptr)
    std::fprintf(m_presentLog, "%" PRId64 " %" PRId32 " %" PRId32 "\n", SteadyNowNs(), x, y);
}

void TFM_Main::WMDrawTick() {
  ++m_ticksHandled;
  const SavedGeometry::Rect client = m_surface.ClientArea();
  m_scroll.Step(client.width, client.height, *this);
}

void TFM_Main::ControlMessage(std::int32_t code, std::uint32_t key) {
  if (!ControlCodeMeantFor(key, m_settingsKey)) {
    ++m_foreignCodes;
    ++m_controlMessages;
    return;
  }
  // Once the window has closed, none acts any more.
  if (m_finished) {
    ++m_controlMessages;
    return;
  }
  ++m_codesPending;
  if (m_pendingControl.Add(code)) {
    m_surface.Later([this, alive = std::weak_ptr<char>(m_alive)] {
      if (!alive.expired()) ActOnControl();
    });
  } else if (!m_pendingControl.Pending()) {
    // An unknown code while nothing waits: nothing to act on.
    m_controlMessages += std::exchange(m_codesPending, 0);
  }
}

void TFM_Main::ActOnControl() {
  const std::optional<std::int32_t> code = m_pendingControl.Take();
  m_controlMessages += std::exchange(m_codesPending, 0);
  if (!code || m_finished) return;
  try {
    AppMessage(*code);
  } catch (...) {
    m_surface.ShowCurrentException();
  }
}

void TFM_Main::AppMessage(std::int32_t code) {
  switch (code) {
    case CTRL_CLOSE:
      m_surface.RequestClose();
      break;
    case CTRL_RELOAD_LOOK: {
      const IniFile::Load load(m_iniFile);
      ApplyLookAndRender();
      break;
    }
    case CTRL_RELOAD_ALL: {
      const IniFile::Load load(m_iniFile);
      // A hand edit of the text's source shows at the end of the pass on the screen.
      if (m_text.SourceChanged()) m_scroll.SourceChangePending = true;
      const auto scrollSettings = [this] {
        return std::array{m_scroll.ScrollDir, m_scroll.MovePix, m_scroll.LineChgCount,
                          m_settings.DrawInterval()};
      };
      const auto before = scrollSettings();
      {
        GeometryChange change(*this);
        m_settings.LoadScrollSettings();
        // Only an edit of the geometry moves or resizes the window: one of another key
        // leaves a window the user moved where it stands.
        if (m_settings.GeometryEdited()) LoadGeometry();
        ApplyLookAndRender();
      }
      // Smooth motion counts its steps from a new time base once the speed may differ.
      if (scrollSettings() != before) m_frameClock.Restart();
      PlaceOnMonitors(m_surface.Geometry());
      // Without a pacing thread (its start was abandoned) there is nothing to set.
      if (m_drawThread != nullptr) {
        m_drawThread->SetPriority(m_settings.ThreadPri());
        m_drawThread->SetDrawInterval(m_settings.DrawInterval());
        ApplySmooth();
      }
      break;
    }
    default:
      break;
  }
  ShowLoadErrors();
}

void TFM_Main::LoadGeometry() {
  m_settings.LoadGeometry();
  // The file's geometry counts again, its size as the file gives it, and its place also
  // where the window system had put the window elsewhere (a size it could not hold).
  m_savedGeometry.SizeLoaded();
  m_geometryReloaded = true;
}

void TFM_Main::ShowLoadErrors() {
  // One box lists every problem of the load.
  const std::vector<std::string> messages = m_settings.TakeLoadErrors();
  if (!messages.empty() && !m_finished) m_surface.ShowError(ErrorBoxText(messages));
}

void TFM_Main::ApplyLookAndRender() {
  GeometryChange change(*this);
  m_settings.ApplyLook();
  RenderText();
}

void TFM_Main::TextChangeTimerTimer() { m_scroll.ReloadPending = true; }

bool TFM_Main::CloseRequested() {
  if (m_finished) return true;
  if (!FormCloseQuery()) return false;
  FormClose();
  return true;
}

bool TFM_Main::FormCloseQuery() {
  if (m_drawThread != nullptr) {
    m_drawThread->Terminate();
  } else {
    // No pacing thread runs (its start was abandoned, or the window was never shown):
    // nothing to wait for.
    m_closeAllowed = true;
  }
  return m_closeAllowed;
}

// Log-off asks first: the answer is the close query's, so the first one is a refusal that
// starts the pacing thread's stop, and the window then closes by itself.
bool TFM_Main::QueryEndSession() {
  if (m_finished) return true;
  return FormCloseQuery();
}

// The session ends for certain once this returns: the geometry is saved now, whether or
// not the handshake has finished.
void TFM_Main::EndSession() {
  if (m_finished) return;
  if (m_drawThread != nullptr) m_drawThread->Terminate();
  FormClose();
}

void TFM_Main::FormClose() {
  // A window system that tells nothing of monitors that went (X11 reads them once a
  // second) has them read now: a window it pulled off its place then keeps that place.
  if (m_settings.GeometryLoaded()) {
    try {
      m_surface.CheckMonitors();
    } catch (...) {
      m_surface.ShowCurrentException();
    }
  }
  m_finished = true;
  if (m_framesWatched) {
    m_frameSource->Unwatch();
    m_framesWatched = false;
  }
  m_textChangeTimer.SetInterval(0);
  if (m_settleTimer) m_settleTimer->Stop();
  // Only a geometry that came from the file is written back; otherwise the saved one stays.
  if (m_settings.GeometryLoaded()) {
    try {
      const SavedGeometry::Rect actual = m_surface.Geometry();
      m_savedGeometry.NoteSize(actual);
      const SavedGeometry::Rect geometry = m_savedGeometry.Intended(actual);
      // A size nobody but the settings and the text gave the window stays as the file has
      // it (0 for the desktop's width, no height for the text's).
      const SavedGeometry::UserSize resized = m_savedGeometry.SizeByUser();
      const std::string& section = m_settings.SectionName();
      // Relative to the monitor the position was loaded for, as it was read.
      const WindowSettings::Point origin = m_settings.GeometryOrigin();
      m_iniFile.WriteInteger(section, key::left.name,
                             ToInt32(std::int64_t{geometry.x} - origin.x));
      m_iniFile.WriteInteger(section, key::top.name,
                             ToInt32(std::int64_t{geometry.y} - origin.y));
      if (resized.width) m_iniFile.WriteInteger(section, key::width.name, geometry.width);
      if (resized.height) m_iniFile.WriteInteger(section, key::height.name, geometry.height);
    } catch (...) {
      // Shown, and the window closes all the same.
      m_surface.ShowCurrentException();
    }
  }
  WriteTickReport();
  if (m_presentLog != nullptr) std::fflush(m_presentLog);
  m_text.Clear();
  m_surface.DropImage();
  m_surface.EndProgram();
}

std::string TFM_Main::TickReport() const {
  const SavedGeometry::Rect window = m_surface.ClientArea();
  return "posted " + std::to_string(m_ticksPosted.load()) + "\nhandled " +
         std::to_string(m_ticksHandled) + "\ncontrol " + std::to_string(m_controlMessages) +
         "\nforeign " + std::to_string(m_foreignCodes) +
         "\nimage " + std::to_string(m_imageWidth) + " " + std::to_string(m_imageHeight) +
         "\nwindow " + std::to_string(window.width) + " " + std::to_string(window.height) +
         "\nmonitors " + std::to_string(m_savedGeometry.Monitors().size()) +
         "\nframes " + std::to_string(m_frames) + "\npresents " + std::to_string(m_presents) +
         "\nsmooth " + std::to_string(m_smoothApplied ? 1 : 0) + "\n";
}

void TFM_Main::WriteTickReport() { m_surface.SaveTickReport(TickReport()); }

// Geometry

void TFM_Main::GeometryAnswered(const SavedGeometry::Rect& answered,
                                const SavedGeometry::Rect& screen) {
  if (!m_savedGeometry.Answered(answered, screen) || m_finished) return;
  // A late answer to an earlier request. It comes in a burst of them (Wine relays the
  // window manager's answers to each request and state change): the last request is asked
  // for once more when the window system has been quiet for a while.
  if (!m_settleTimer) m_settleTimer = m_surface.MakeTimer([this] { GeometrySettled(); });
  m_settleTimer->Start(kGeometrySettleMs);
}

void TFM_Main::GeometrySettled() {
  m_settleTimer->Stop();
  if (m_finished || !m_savedGeometry.MayAskAgain()) return;
  // A request or a change under way ends with a request of its own; ask after it.
  if (m_requesting || m_geometryChanges > 0) {
    m_settleTimer->Start(kGeometrySettleMs);
    return;
  }
  const std::optional<SavedGeometry::Rect> again = Request(
      {.rect = IntendedGeometry(), .moves = true, .widthChanges = true, .heightChanges = true});
  if (again) m_savedGeometry.AskedAgain(*again);
}

std::optional<SavedGeometry::Rect> TFM_Main::Request(const GeometryRequest& request) {
  m_requesting = true;
  const std::optional<SavedGeometry::Rect> answered = m_surface.RequestGeometry(request);
  m_requesting = false;
  return answered;
}

void TFM_Main::MovedByUser() { m_savedGeometry.MovedByUser(); }

void TFM_Main::MonitorsChanged(const SavedGeometry::Rect& seen) {
  if (m_finished) return;
  m_savedGeometry.SetMonitors(m_surface.Monitors());
  // Before the first show the show places the window itself.
  if (m_geometryAsked) PlaceOnMonitors(seen);
}

void TFM_Main::PlaceOnMonitors(const SavedGeometry::Rect& seen) {
  const SavedGeometry::Rect actual = m_surface.Geometry();
  const bool away = m_savedGeometry.AwayFromHome();
  const std::optional<SavedGeometry::Rect> target = m_savedGeometry.Place(seen, actual);
  if (!target || *target == actual) return;
  const std::optional<SavedGeometry::Rect> answered =
      Request({.rect = *target,
               .moves = target->x != actual.x || target->y != actual.y,
               .widthChanges = target->width != actual.width,
               .heightChanges = target->height != actual.height});
  // Back home: that is where the window means to be, as if the form had asked for it.
  if (away && !m_savedGeometry.AwayFromHome())
    m_savedGeometry.Asked(*target, answered.value_or(*target));
}

void TFM_Main::ChangeGeometry(const std::function<void(SavedGeometry::Rect&)>& edit,
                              bool byUser) {
  GeometryChange change(*this);
  const SavedGeometry::Rect before = m_pendingGeometry;
  edit(m_pendingGeometry);
  // A drag of an edge stops where the window is as narrow as it may be.
  if (byUser && m_pendingGeometry.width < m_minimumWidth &&
      m_pendingGeometry.width != before.width) {
    if (m_pendingGeometry.x != before.x)
      m_pendingGeometry.x = m_pendingGeometry.x + m_pendingGeometry.width - m_minimumWidth;
    m_pendingGeometry.width = m_minimumWidth;
  }
  if (byUser)
    m_savedGeometry.ResizedByUser({.width = m_pendingGeometry.width != before.width,
                                   .height = m_pendingGeometry.height != before.height});
}

SavedGeometry::Rect TFM_Main::IntendedGeometry() const {
  return m_savedGeometry.Intended(m_surface.Geometry());
}

SavedGeometry::Rect TFM_Main::CurrentGeometry() const {
  return m_geometryChanges > 0 ? m_pendingGeometry : IntendedGeometry();
}

void TFM_Main::ApplyGeometry(const SavedGeometry::Rect& base, const SavedGeometry::Rect& target) {
  // The first request is made even when it changes nothing, so that where the window
  // system then puts the window counts as its answer.
  if (m_geometryAsked && target == base) return;
  GeometryRequest request{
      .rect = target,
      .moves = m_geometryReloaded || target.x != base.x || target.y != base.y,
      .widthChanges = target.width != base.width,
      .heightChanges = target.height != base.height};
  // A window its text widened past its monitor's edge is shown within the monitor; it
  // still means the place it was given.
  if (m_widening > 0) {
    const SavedGeometry::Rect within =
        MonitorPlacement::WidenedWithin(target, m_widening, m_savedGeometry.Monitors());
    if (within.x != target.x) {
      request.rect.x = within.x;
      request.moves = true;
    }
  }
  // A change of size alone leaves the window where the system has it, so that a window it
  // keeps elsewhere than asked is not asked back at every new line.
  if (!request.moves) {
    const SavedGeometry::Rect actual = m_surface.Geometry();
    request.rect.x = actual.x;
    request.rect.y = actual.y;
  }
  const std::optional<SavedGeometry::Rect> answered = Request(request);
  if (!answered) return;
  m_geometryAsked = true;
  m_savedGeometry.Asked(target, *answered);
}

std::pair<std::int32_t, std::int32_t> TFM_Main::MaxOuterSize() const {
  const GeometryLimits limits = m_surface.Limits();
  // A window larger than the whole desktop could never be seen whole (and X11 cannot show
  // its image).
  std::int32_t maxWidth = limits.maxSize, maxHeight = limits.maxSize;
  if (const std::optional<SavedGeometry::Rect> desktop =
          MonitorPlacement::Bounds(m_savedGeometry.Monitors())) {
    maxWidth = std::max(limits.minSize, std::min(maxWidth, desktop->width));
    maxHeight = std::max(limits.minSize, std::min(maxHeight, desktop->height));
  }
  return {maxWidth, maxHeight};
}

void TFM_Main::ResizeOuter(std::int32_t width, std::int32_t height) {
  const GeometryLimits limits = m_surface.Limits();
  GeometryChange change(*this);
  // Settings beyond what the system takes are brought inside it, and within the desktop.
  const auto [maxWidth, maxHeight] = MaxOuterSize();
  m_pendingGeometry.width = std::clamp(width, limits.minSize, maxWidth);
  m_pendingGeometry.height = std::clamp(height, limits.minSize, maxHeight);
}

void TFM_Main::UpdateMinimumWidth(const RenderMetrics& result) {
  // The render widens a narrower window to its minimum (ApplyRenderGeometry), so a drag
  // below it would not last: the user's drags stop there instead.
  const std::int32_t minimum =
      result.minOuterWidth
          ? std::clamp(*result.minOuterWidth, m_surface.Limits().minSize, MaxOuterSize().first)
          : 0;
  if (minimum == m_minimumWidth) return;
  m_minimumWidth = minimum;
  m_surface.SetMinimumWidth(minimum);
}

// CaptionWindowPort

void TFM_Main::SetStayOnTop(bool on) { m_surface.SetStayOnTop(on); }

void TFM_Main::SetWindowColor(std::uint32_t color) {
  m_surface.SetWindowColor(color);
  m_frameClock.Invalidate();
}

void TFM_Main::SetTransparent(bool on) {
  m_surface.SetTransparent(on, m_settings.WindowColor());
  m_frameClock.Invalidate();
}

void TFM_Main::MoveTo(std::int32_t x, std::int32_t y) {
  const GeometryLimits limits = m_surface.Limits();
  GeometryChange change(*this);
  m_pendingGeometry.x = std::clamp(x, limits.minCoordinate, limits.maxCoordinate);
  m_pendingGeometry.y = std::clamp(y, limits.minCoordinate, limits.maxCoordinate);
}

void TFM_Main::SetOuterWidth(std::int32_t width) { ResizeOuter(width, CurrentGeometry().height); }

void TFM_Main::SetOuterHeight(std::int32_t height) { ResizeOuter(CurrentGeometry().width, height); }

std::int32_t TFM_Main::OuterWidth() const { return CurrentGeometry().width; }

std::int32_t TFM_Main::OuterHeight() const { return CurrentGeometry().height; }

std::int32_t TFM_Main::VirtualDesktopWidth() const { return m_surface.VirtualDesktopWidth(); }

std::optional<SavedGeometry::Rect> TFM_Main::MonitorArea(std::int32_t index) const {
  const std::vector<SavedGeometry::Rect> monitors = m_surface.Monitors();
  if (index < 0 || static_cast<std::size_t>(index) >= monitors.size()) return std::nullopt;
  return monitors[static_cast<std::size_t>(index)];
}

void TFM_Main::SetClickThrough(bool on) { m_surface.SetClickThrough(on); }

std::int32_t TFM_Main::FontPixelHeight(const FontSpec& font) const {
  return zentaline::FontPixelHeight(font.size, m_surface.Dpi());
}

void TFM_Main::SetChangeTimerInterval(std::int64_t ms) { m_textChangeTimer.SetInterval(ms); }

// ScrollHost

void TFM_Main::Paint(std::int32_t x, std::int32_t y) { PresentAt(x, y); }

void TFM_Main::LoadMessageText() { m_text.Load(); }

HitCode TFM_Main::HitTest(std::int32_t x, std::int32_t y, std::int32_t outerWidth,
                          std::int32_t outerHeight) const {
  return WMNCHitTest(x, y, outerWidth, outerHeight, IsHorizontalLayout(m_scroll.ScrollDir));
}

void TFM_Main::RenderText() {
  const RenderedImage result = m_surface.Render(
      RenderRequest{.font = m_settings.DrawFont(),
                    .backColor = m_settings.WindowColor(),
                    .lines = m_text.Lines(),
                    .lineIndex = m_scroll.LineIndex,
                    .scrollDir = m_scroll.ScrollDir,
                    .transparent = m_settings.Transparent()});
  m_scroll.AcceptRender(result.textWidth, result.textHeight, result.fontSize);
  m_imageWidth = result.imageWidth;
  m_imageHeight = result.imageHeight;
  m_frameClock.Invalidate();
  // A render of its own is a pass of the line; inside a load, the settings changed.
  const bool linePass = m_geometryChanges == 0;
  GeometryChange change(*this);
  const SavedGeometry::Rect before = m_pendingGeometry;
  ApplyRenderGeometry(result, *this);
  UpdateMinimumWidth(result);
  const std::pair<std::int32_t, std::int32_t> size{m_pendingGeometry.width,
                                                   m_pendingGeometry.height};
  // At a pass that wants the size the last render wanted, the window keeps the size it has:
  // a window system that changed it (sway keeps a floating window at least 50 high) would
  // otherwise be asked again at every pass, and answers each request by placing it anew.
  if (linePass && m_renderSize == size) {
    m_pendingGeometry.width = before.width;
    m_pendingGeometry.height = before.height;
  }
  m_renderSize = size;
  if (m_pendingGeometry.width > before.width)
    m_widening = std::max(m_widening, m_pendingGeometry.width - before.width);
}

std::size_t TFM_Main::LineCount() const { return m_text.Lines().size(); }

}  // namespace zentaline
