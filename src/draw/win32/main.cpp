#include "main.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "application_win32.h"
#include "control_message.h"
#include "drawctl_thread.h"
#include "message_text.h"
#include "settings.h"
#include "settings_path.h"
#include "text_render_gdi.h"

namespace zentaline {
namespace {

namespace key = settings::window;

// Runs the pacing thread's end handler (and any other posted task) on the UI thread.
constexpr UINT kRunTasksMessage = WM_APP + 1;
constexpr UINT_PTR kTextChangeTimerId = 1;
constexpr UINT_PTR kTickReportTimerId = 2;

std::wstring TickReportPath() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"ZENTALINE_TICK_REPORT", path, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

}  // namespace

TFM_Main::TFM_Main(std::string windowNumber, const std::wstring& caption)
    : CaptionWindow(L"Zentaline Draw (" + caption + L")"),
      m_windowNumber(std::move(windowNumber)),
      m_iniFile(CurrentSettingsFile().path),
      m_settings(m_iniFile, settings::WindowSection(m_windowNumber), *this, m_scroll),
      m_uiThread(std::make_shared<WindowUiThread>(Handle(), kRunTasksMessage)),
      m_textChangeTimer([this] {
        auto timer = std::make_unique<WindowTimer>(Handle(), kTextChangeTimerId,
                                                   [this] { TextChangeTimerTimer(); });
        m_textChangeTimerWindow = timer.get();
        return timer;
      }()),
      m_startLoad(std::make_unique<IniFile::Load>(m_iniFile)),
      m_text(m_iniFile, m_settings.SectionName()),
      m_tickReportPath(TickReportPath()) {
  {
    const HDC screen = GetDC(nullptr);
    m_dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  m_settings.SetInitialWindowColor(GetSysColor(COLOR_BTNFACE));

  On(WM_DRAWTICK, [this](WPARAM, LPARAM) -> LRESULT {
    if (m_drawThread != nullptr) m_drawThread->TickHandled();
    // Ticks still queued after the close do nothing.
    if (!m_finished) WMDrawTick();
    return 0;
  });
  On(kRunTasksMessage, [this](WPARAM, LPARAM) -> LRESULT {
    m_uiThread->RunTasks();
    return 0;
  });
  On(WM_TIMER, [this](WPARAM id, LPARAM) -> LRESULT {
    if (id == kTextChangeTimerId && m_textChangeTimerWindow != nullptr)
      m_textChangeTimerWindow->Elapsed();
    if (id == kTickReportTimerId) WriteTickReport();
    return 0;
  });
  // AppMessage: the copy posted to this window's own handle, in whatever loop dispatches
  // it (the main loop, a move or resize, an error box); once closed, none acts any more.
  On(m_control.Message(), [this](WPARAM code, LPARAM) -> LRESULT {
    ++m_controlMessages;
    if (!m_finished) AppMessage(platform::ControlChannel::Code(code));
    return 0;
  });
  // A move or resize by the user runs in the system's loop, which this message opens.
  On(WM_ENTERSIZEMOVE, [this](WPARAM wParam, LPARAM lParam) {
    m_savedGeometry.MovedByUser();
    return Default(WM_ENTERSIZEMOVE, wParam, lParam);
  });
  // Any other change that the form did not make is the system's answer to it: under Wine
  // a window manager that keeps the window on the screen, or places it as it maps it.
  On(WM_WINDOWPOSCHANGED, [this](WPARAM wParam, LPARAM lParam) {
    const LRESULT result = Default(WM_WINDOWPOSCHANGED, wParam, lParam);
    m_savedGeometry.Answered(WindowGeometry(), {GetSystemMetrics(SM_XVIRTUALSCREEN),
                                                GetSystemMetrics(SM_YVIRTUALSCREEN),
                                                GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                                GetSystemMetrics(SM_CYVIRTUALSCREEN)});
    return result;
  });
  On(WM_CLOSE, [this](WPARAM, LPARAM) { return OnClose(); });
  On(WM_QUERYENDSESSION, [this](WPARAM, LPARAM) { return OnQueryEndSession(); });
  On(WM_ENDSESSION, [this](WPARAM ending, LPARAM) { return OnEndSession(ending); });
  On(WM_DESTROY, [](WPARAM, LPARAM) -> LRESULT {
    PostQuitMessage(0);
    return 0;
  });

  if (!m_tickReportPath.empty()) SetTimer(Handle(), kTickReportTimerId, 250, nullptr);

  FormCreate();
}

TFM_Main::~TFM_Main() {
  // A thread still running here would post to a window that is gone; it is told to stop
  // (the program ends right after).
  if (m_drawThread != nullptr) m_drawThread->Discard();
  m_uiThread->Close();
  // Destroyed while the handlers' object is still whole.
  if (Handle() != nullptr) DestroyWindow(Handle());
}

void TFM_Main::FormCreate() {
  try {
    m_settings.LoadStayOnTop();
    LoadMessageText();
    m_scroll.ReloadPending = false;
  } catch (...) {
    platform::ShowCurrentException();
  }
}

void TFM_Main::ShowFirst() {
  // Closed while an error box of the creation was open.
  if (m_finished) return;
  try {
    FormShow();
  } catch (...) {
    platform::ShowCurrentException();
  }
  // Closed while an error box of the start was open.
  if (m_finished) return;
  Show();
  // Standing and scrolling as the settings say behind the boxes.
  ShowLoadErrors();
}

void TFM_Main::FormShow() {
  // The start's load ends here, also when a setting below throws.
  const std::unique_ptr<IniFile::Load> startLoad = std::move(m_startLoad);
  m_settings.LoadColorSettings();
  m_settings.LoadFontSettings();
  m_settings.LoadScrollSettings();
  RenderText();
  m_scroll.PlaceInitially(OuterWidth(), OuterHeight());
  StartDrawThread();
}

void TFM_Main::StartDrawThread() {
  const HWND window = Handle();
  auto* thread = new TDrawCtl_Thread(
      m_uiThread,
      [this, window] {
        if (!PostMessageW(window, WM_DRAWTICK, 0, 0)) return false;
        m_ticksPosted.fetch_add(1, std::memory_order_relaxed);
        return true;
      },
      [this] { DrawThreadEnded(); });
  thread->SetPriority(m_settings.ThreadPri());
  thread->SetDrawInterval(m_settings.DrawInterval());
  m_drawThread = thread;
  thread->Start();
}

void TFM_Main::DrawThreadEnded() {
  // The thread frees itself right after this returns.
  m_drawThread = nullptr;
  m_closeAllowed = true;
  SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TFM_Main::WMDrawTick() {
  ++m_ticksHandled;
  // A borderless popup's client area is its whole window.
  const SIZE client = ClientSize();
  m_scroll.Step(client.cx, client.cy, *this);
}

void TFM_Main::AppMessage(std::int32_t code) {
  switch (code) {
    case CTRL_CLOSE:
      SendMessageW(Handle(), WM_CLOSE, 0, 0);
      break;
    case CTRL_RELOAD_LOOK: {
      const IniFile::Load load(m_iniFile);
      ApplyLookAndRender();
      break;
    }
    case CTRL_RELOAD_ALL: {
      const IniFile::Load load(m_iniFile);
      // A hand edit of the text's source shows at the next end of the list, as a reload
      // asked for by the change timer does.
      if (m_text.SourceChanged()) m_scroll.ReloadPending = true;
      m_settings.LoadScrollSettings();
      ApplyLookAndRender();
      // Without a pacing thread (its start was abandoned) there is nothing to set.
      if (m_drawThread != nullptr) {
        m_drawThread->SetPriority(m_settings.ThreadPri());
        m_drawThread->SetDrawInterval(m_settings.DrawInterval());
      }
      break;
    }
    default:
      break;
  }
  ShowLoadErrors();
}

void TFM_Main::ShowLoadErrors() {
  for (const std::string& message : m_settings.TakeLoadErrors()) {
    // A box's own loop may have let the window close.
    if (m_finished) return;
    platform::ShowError(message);
  }
}

void TFM_Main::ApplyLookAndRender() {
  m_settings.ApplyLook();
  RenderText();
}

void TFM_Main::TextChangeTimerTimer() { m_scroll.ReloadPending = true; }

LRESULT TFM_Main::OnClose() {
  if (m_finished) return 0;
  if (FormCloseQuery()) FormClose();
  return 0;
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
LRESULT TFM_Main::OnQueryEndSession() {
  if (m_finished) return TRUE;
  return FormCloseQuery() ? TRUE : FALSE;
}

// The session ends for certain once this returns: the geometry is saved now, whether or
// not the handshake has finished.
LRESULT TFM_Main::OnEndSession(WPARAM ending) {
  if (ending && !m_finished) {
    if (m_drawThread != nullptr) m_drawThread->Terminate();
    FormClose();
  }
  return 0;
}

void TFM_Main::FormClose() {
  m_finished = true;
  m_textChangeTimer.SetInterval(0);
  // Only a geometry that came from the file is written back; otherwise the saved one stays.
  if (m_settings.GeometryLoaded()) {
    try {
      const SavedGeometry::Rect geometry = IntendedGeometry();
      const std::string& section = m_settings.SectionName();
      m_iniFile.WriteInteger(section, key::left.name, geometry.x);
      m_iniFile.WriteInteger(section, key::top.name, geometry.y);
      m_iniFile.WriteInteger(section, key::width.name, geometry.width);
      m_iniFile.WriteInteger(section, key::height.name, geometry.height);
    } catch (...) {
      // Shown, and the window closes all the same.
      platform::ShowCurrentException();
    }
  }
  WriteTickReport();
  m_text.Clear();
  SetImage(GdiImage());
  DestroyWindow(Handle());
}

void TFM_Main::WriteTickReport() const {
  if (m_tickReportPath.empty()) return;
  const std::wstring temporary = m_tickReportPath + L".new";
  if (std::FILE* file = _wfopen(temporary.c_str(), L"w")) {
    const RECT outer = Geometry();
    std::fprintf(file, "posted %lld\nhandled %lld\ncontrol %lld\nimage %ld %ld\nwindow %ld %ld\n",
                 m_ticksPosted.load(), m_ticksHandled, m_controlMessages, m_imageSize.cx,
                 m_imageSize.cy, outer.right - outer.left, outer.bottom - outer.top);
    std::fclose(file);
    MoveFileExW(temporary.c_str(), m_tickReportPath.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

// CaptionWindowPort

void TFM_Main::SetStayOnTop(bool on) { CaptionWindow::SetStayOnTop(on); }

void TFM_Main::SetWindowColor(std::uint32_t color) { CaptionWindow::SetWindowColor(color); }

void TFM_Main::SetTransparent(bool on) {
  // The key is the window colour.
  SetKeyColor(m_settings.WindowColor());
  CaptionWindow::SetTransparent(on);
}

SavedGeometry::Rect TFM_Main::WindowGeometry() const {
  const RECT outer = Geometry();
  return {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
}

SavedGeometry::Rect TFM_Main::IntendedGeometry() const {
  return m_savedGeometry.Intended(WindowGeometry());
}

void TFM_Main::MoveTo(std::int32_t x, std::int32_t y) {
  const SavedGeometry::Rect intended = IntendedGeometry();
  SetGeometry(x, y, intended.width, intended.height);
  m_savedGeometry.Asked({x, y, intended.width, intended.height}, WindowGeometry());
}

void TFM_Main::SetOuterWidth(std::int32_t width) {
  ResizeOuter(std::max(width, 0), IntendedGeometry().height);
}

void TFM_Main::SetOuterHeight(std::int32_t height) {
  ResizeOuter(IntendedGeometry().width, std::max(height, 0));
}

void TFM_Main::ResizeOuter(int width, int height) {
  const SavedGeometry::Rect intended = IntendedGeometry();
  // Where the system keeps a window that it put elsewhere than asked, it stays: it is not
  // asked back at every new line.
  const SavedGeometry::Rect actual = WindowGeometry();
  SetGeometry(actual.x, actual.y, width, height);
  m_savedGeometry.Asked({intended.x, intended.y, width, height}, WindowGeometry());
}

std::int32_t TFM_Main::OuterWidth() const { return IntendedGeometry().width; }

std::int32_t TFM_Main::OuterHeight() const { return IntendedGeometry().height; }

std::int32_t TFM_Main::VirtualDesktopWidth() const { return GetSystemMetrics(SM_CXVIRTUALSCREEN); }

std::int32_t TFM_Main::FontPixelHeight(const FontSpec& font) const {
  return zentaline::FontPixelHeight(font.size, Dpi());
}

int TFM_Main::Dpi() const { return m_dpi; }

void TFM_Main::SetChangeTimerInterval(std::int64_t ms) { m_textChangeTimer.SetInterval(ms); }

// ScrollHost

void TFM_Main::Paint(std::int32_t x, std::int32_t y) { Present(x, y); }

void TFM_Main::LoadMessageText() {
  m_text.Load();
}

void TFM_Main::RenderText() {
  const std::uint32_t back = m_settings.WindowColor();
  // With transparency on, in-between colours at glyph edges would show as a fringe.
  GdiRenderResult result =
      RenderTextGdi(m_settings.DrawFont(), back, m_text.Lines(), m_scroll.LineIndex,
                    m_scroll.ScrollDir, Dpi(), m_settings.Transparent());
  m_scroll.AcceptRender(result.textWidth, result.textHeight, result.fontSize);
  if (result.outerHeight) {
    CaptionWindow::SetWindowColor(back);
    SetKeyColor(back);
    SetOuterHeight(*result.outerHeight);
  }
  if (result.minOuterWidth && OuterWidth() < *result.minOuterWidth)
    SetOuterWidth(*result.minOuterWidth);
  m_imageSize = SIZE{result.image.Width(), result.image.Height()};
  SetImage(std::move(result.image));
}

std::size_t TFM_Main::LineCount() const { return m_text.Lines().size(); }

}  // namespace zentaline
