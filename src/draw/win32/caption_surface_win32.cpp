#include "caption_surface_win32.h"

#include <cstdio>
#include <limits>
#include <utility>

#include "application_win32.h"
#include "settings_path.h"
#include "text_render_gdi.h"

namespace zentaline {
namespace {

// Runs the pacing thread's end handler (and any other posted task) on the UI thread.
constexpr UINT kRunTasksMessage = WM_APP + 1;
constexpr UINT_PTR kTickReportTimerId = 1;
// The form's timers take the ids from here on, in the order it makes them.
constexpr UINT_PTR kFirstFormTimerId = 2;
// While a nested loop runs (the system's move loop, an error box), the frames that the
// main loop watches come from this window timer instead.
constexpr UINT_PTR kFramePollTimerId = 0x7F00;

// Opt-in tick report for the benchmark and the tests: ZENTALINE_TICK_REPORT=path.
BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
  reinterpret_cast<std::vector<SavedGeometry::Rect>*>(data)->push_back(
      {rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top});
  return TRUE;
}

std::wstring TickReportPath() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"ZENTALINE_TICK_REPORT", path, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

}  // namespace

CaptionSurfaceWin32::CaptionSurfaceWin32(std::string windowNumber, const std::wstring& caption)
    : CaptionWindow(L"Zentaline Draw (" + caption + L")"),
      m_uiThread(std::make_shared<WindowUiThread>(Handle(), kRunTasksMessage)),
      m_tickReportPath(TickReportPath()) {
  {
    const HDC screen = GetDC(nullptr);
    m_dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }

  On(WM_DRAWTICK, [this](WPARAM, LPARAM) -> LRESULT {
    m_uiThread->WakeIfLost();
    m_form->DrawTick();
    return 0;
  });
  On(kRunTasksMessage, [this](WPARAM, LPARAM) -> LRESULT {
    m_uiThread->RunTasks();
    return 0;
  });
  On(WM_TIMER, [this](WPARAM id, LPARAM) -> LRESULT {
    if (id == kTickReportTimerId) m_form->WriteTickReport();
    if (id == kFramePollTimerId) m_frames->Poll();
    if (id >= kFirstFormTimerId && id - kFirstFormTimerId < m_formTimers.size())
      m_formTimers[id - kFirstFormTimerId]->Elapsed();
    return 0;
  });
  // The control message, posted to this window's own handle, in whatever loop dispatches
  // it (the main loop, a move or resize, an error box).
  On(m_control.Message(), [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    const KeyedCode received = platform::ControlChannel::Received(wParam, lParam);
    m_form->ControlMessage(received.code, received.key);
    m_uiThread->WakeIfLost();
    return 0;
  });
  // A move or resize by the user runs in the system's loop, which this message opens.
  On(WM_ENTERSIZEMOVE, [this](WPARAM wParam, LPARAM lParam) {
    m_inSizeMove = true;
    m_form->MovedByUser();
    EnterNestedLoop();
    return Default(WM_ENTERSIZEMOVE, wParam, lParam);
  });
  // Where the loop leaves the window is the user's, also when the form changed the window
  // in between (a reload during the move).
  On(WM_EXITSIZEMOVE, [this](WPARAM wParam, LPARAM lParam) {
    if (m_inSizeMove) LeaveNestedLoop();
    m_inSizeMove = false;
    m_form->MovedByUser();
    return Default(WM_EXITSIZEMOVE, wParam, lParam);
  });
  // Any other change that the form did not make is the system's answer to it: under Wine
  // a window manager that keeps the window on the screen, or places it as it maps it, or
  // the X server's late answer to an earlier request. Changes during the system's move
  // loop are the user's, also after a request the form made in it.
  On(WM_WINDOWPOSCHANGED, [this](WPARAM wParam, LPARAM lParam) {
    const LRESULT result = Default(WM_WINDOWPOSCHANGED, wParam, lParam);
    if (Monitors() == m_monitors) m_seenGeometry = Geometry();
    // The window's destruction also hides it, once the form may be gone.
    if (m_form != nullptr && !m_inSizeMove)
      m_form->GeometryAnswered(Geometry(), {GetSystemMetrics(SM_XVIRTUALSCREEN),
                                            GetSystemMetrics(SM_YVIRTUALSCREEN),
                                            GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                            GetSystemMetrics(SM_CYVIRTUALSCREEN)});
    return result;
  });
  // Monitors added, removed or moved: the form puts the window on one, or back home, from
  // where it stood before the system moved it.
  On(WM_DISPLAYCHANGE, [this](WPARAM wParam, LPARAM lParam) {
    const LRESULT result = Default(WM_DISPLAYCHANGE, wParam, lParam);
    std::vector<SavedGeometry::Rect> now = Monitors();
    if (now != m_monitors && m_form != nullptr) {
      m_monitors = std::move(now);
      m_form->MonitorsChanged(m_seenGeometry);
      m_seenGeometry = Geometry();
    }
    return result;
  });
  On(WM_CLOSE, [this](WPARAM, LPARAM) -> LRESULT {
    m_form->CloseRequested();
    return 0;
  });
  On(WM_QUERYENDSESSION, [this](WPARAM, LPARAM) -> LRESULT {
    return m_form->QueryEndSession() ? TRUE : FALSE;
  });
  On(WM_ENDSESSION, [this](WPARAM ending, LPARAM) -> LRESULT {
    if (ending) m_form->EndSession();
    return 0;
  });
  On(WM_DESTROY, [](WPARAM, LPARAM) -> LRESULT {
    PostQuitMessage(0);
    return 0;
  });

  m_monitors = Monitors();
  m_seenGeometry = Geometry();
  m_form = std::make_unique<TFM_Main>(std::move(windowNumber), CurrentSettingsFile().path,
                                      static_cast<CaptionSurface&>(*this));
  if (!m_tickReportPath.empty()) SetTimer(Handle(), kTickReportTimerId, 250, nullptr);
  m_form->FormCreate();
}

CaptionSurfaceWin32::~CaptionSurfaceWin32() {
  // The pacing thread is cut off before the window goes; the form's timers go with it.
  m_form.reset();
  m_formTimers.clear();
  m_uiThread->Close();
  // Destroyed while the handlers' object is still whole.
  if (Handle() != nullptr) DestroyWindow(Handle());
}

void CaptionSurfaceWin32::ShowFirst() {
  // Closed while an error box of the creation was open.
  if (Finished()) return;
  m_form->FirstShow();
  // Closed while an error box of the start was open.
  if (Finished()) return;
  Show();
  // Standing and scrolling as the settings say behind the boxes.
  m_form->ShowLoadErrors();
}

bool CaptionSurfaceWin32::PostTick() { return PostMessageW(Handle(), WM_DRAWTICK, 0, 0) != 0; }

std::unique_ptr<UiTimer> CaptionSurfaceWin32::MakeTimer(std::function<void()> timeout) {
  auto timer = std::make_unique<WindowTimer>(Handle(), kFirstFormTimerId + m_formTimers.size(),
                                             std::move(timeout));
  m_formTimers.push_back(timer.get());
  return timer;
}

void CaptionSurfaceWin32::ShowError(const std::string& message) {
  InNestedLoop([&] { platform::ShowError(message); });
}

void CaptionSurfaceWin32::ShowCurrentException() {
  InNestedLoop([] { platform::ShowCurrentException(); });
}

void CaptionSurfaceWin32::EnterNestedLoop() {
  if (m_nestedLoops++ == 0) SetTimer(Handle(), kFramePollTimerId, USER_TIMER_MINIMUM, nullptr);
}

void CaptionSurfaceWin32::LeaveNestedLoop() {
  if (--m_nestedLoops == 0) KillTimer(Handle(), kFramePollTimerId);
}

void CaptionSurfaceWin32::SaveTickReport(const std::string& report) {
  if (m_tickReportPath.empty()) return;
  const std::wstring temporary = m_tickReportPath + L".new";
  if (std::FILE* file = _wfopen(temporary.c_str(), L"w")) {
    std::fputs(report.c_str(), file);
    std::fclose(file);
    MoveFileExW(temporary.c_str(), m_tickReportPath.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

void CaptionSurfaceWin32::SetWindowColor(std::uint32_t color) {
  CaptionWindow::SetWindowColor(color);
  // The key of transparency is the window colour.
  SetKeyColor(color);
}

void CaptionSurfaceWin32::SetTransparent(bool on, std::uint32_t key) {
  SetKeyColor(key);
  CaptionWindow::SetTransparent(on);
}

LRESULT CaptionSurfaceWin32::HitTest(std::int32_t x, std::int32_t y, std::int32_t outerWidth,
                                     std::int32_t outerHeight) const {
  if (m_form == nullptr) return CaptionWindow::HitTest(x, y, outerWidth, outerHeight);
  return m_form->HitTest(x, y, outerWidth, outerHeight);
}

SavedGeometry::Rect CaptionSurfaceWin32::Geometry() const {
  const RECT outer = CaptionWindow::Geometry();
  return {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
}

SavedGeometry::Rect CaptionSurfaceWin32::ClientArea() const {
  // A borderless popup's client area is its whole window.
  const SIZE client = ClientSize();
  return {0, 0, client.cx, client.cy};
}

std::optional<SavedGeometry::Rect> CaptionSurfaceWin32::RequestGeometry(
    const GeometryRequest& request) {
  SetGeometry(request.rect.x, request.rect.y, request.rect.width, request.rect.height);
  return Geometry();
}

GeometryLimits CaptionSurfaceWin32::Limits() const {
  return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), 0,
          std::numeric_limits<std::int32_t>::max()};
}

std::int32_t CaptionSurfaceWin32::VirtualDesktopWidth() const {
  return GetSystemMetrics(SM_CXVIRTUALSCREEN);
}

std::vector<SavedGeometry::Rect> CaptionSurfaceWin32::Monitors() const {
  std::vector<SavedGeometry::Rect> monitors;
  EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

RenderedImage CaptionSurfaceWin32::Render(const RenderRequest& request) {
  GdiRenderResult result = RenderTextGdi(request.font, request.backColor, request.lines,
                                         request.lineIndex, request.scrollDir, m_dpi,
                                         request.transparent);
  RenderedImage rendered;
  static_cast<RenderMetrics&>(rendered) = result;
  rendered.imageWidth = result.image.Width();
  rendered.imageHeight = result.image.Height();
  SetImage(std::move(result.image));
  return rendered;
}

}  // namespace zentaline
