#include "tray.h"

#include <shellapi.h>

#include <utility>

#include "aboutbox.h"
#include "application_win32.h"
#include "dlgenv.h"
#include "resource.h"
#include "settings.h"
#include "wide_text_win32.h"

namespace zentaline::controller {
namespace {

constexpr UINT kTrayMessage = WM_APP + 1;  // the tray icon's mouse messages
constexpr UINT kRunLater = WM_APP + 2;     // runs the oldest action handed to Later
constexpr UINT kTrayIconId = 1;
constexpr UINT_PTR kIniReadTimer = 1;

}  // namespace

Win32Tray::Win32Tray() {
  // Explorer broadcasts this when it (re)starts its taskbar: every tray icon is gone then.
  On(RegisterWindowMessageW(L"TaskbarCreated"), [this](WPARAM, LPARAM) {
    m_form->TrayAreaCreated();
    return 0;
  });
  On(kTrayMessage, [this](WPARAM, LPARAM lParam) {
    TrayIcon1Message(lParam);
    return 0;
  });
  On(kRunLater, [this](WPARAM, LPARAM) {
    if (m_later.empty()) return 0;
    const std::function<void()> action = std::move(m_later.front());
    m_later.pop_front();
    action();
    return 0;
  });
  On(WM_TIMER, [this](WPARAM id, LPARAM) {
    if (id == kIniReadTimer) m_form->IniReadTimerTimer();
    return 0;
  });
  On(WM_COMMAND, [this](WPARAM wParam, LPARAM) { return Command(wParam); });
  // Log-off and shutdown end the controller as its exit entry does.
  On(WM_QUERYENDSESSION, [](WPARAM, LPARAM) { return TRUE; });
  On(WM_ENDSESSION, [this](WPARAM ending, LPARAM) {
    if (ending) m_form->Close();
    return 0;
  });
  On(WM_CLOSE, [this](WPARAM, LPARAM) {
    m_form->Close();
    return 0;
  });
  // Never shown: a popup without a taskbar button that still gets the broadcasts sent to
  // top-level windows (TaskbarCreated), which a message-only window would not.
  Create(L"ZentalineController", 0, WS_EX_TOOLWINDOW, WS_POPUP, L"Zentaline Controller", 0, 0, 0, 0);
  m_trayIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ZENTALINE),
                                             IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
}

Win32Tray::~Win32Tray() {
  if (m_trayIcon) DestroyIcon(m_trayIcon);
}

void Win32Tray::Attach(TFM_Main& form) { m_form = &form; }

void Win32Tray::OpenControlChannel(std::uint32_t settingsKey) {
  ControlMsg.emplace();
  m_settingsKey = settingsKey;
}

void Win32Tray::Broadcast(ControlCode code) {
  if (ControlMsg) ControlMsg->Broadcast({code, m_settingsKey});
}

void Win32Tray::BuildMenu(const std::vector<MenuItem>& layout) {
  POP_Main = CreatePopupMenu();
  for (const MenuItem& item : layout) {
    switch (item.kind) {
      case MenuItem::Separator:
        AppendMenuW(POP_Main, MF_SEPARATOR, 0, nullptr);
        break;
      case MenuItem::Env:
        AppendMenuW(POP_Main, MF_STRING, ID_POP_ENV_FIRST + item.tag, platform::WideFromBytes(item.caption).c_str());
        break;
      case MenuItem::About:
        AppendMenuW(POP_Main, MF_STRING, ID_POP_MAIN_ABOUT, platform::WideFromBytes(item.caption).c_str());
        break;
      case MenuItem::Exit:
        AppendMenuW(POP_Main, MF_STRING, ID_POP_MAIN_EXIT, platform::WideFromBytes(item.caption).c_str());
        break;
    }
  }
}

// Without a notification area yet, the icon is added when TaskbarCreated announces one.
void Win32Tray::ShowTrayIcon() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = Handle();
  data.uID = kTrayIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = m_trayIcon;
  wcscpy_s(data.szTip, L"Zentaline");
  Shell_NotifyIconW(NIM_ADD, &data);
}

void Win32Tray::TrayIcon1Message(LPARAM mouseMessage) {
  if (LOWORD(mouseMessage) != WM_RBUTTONUP) return;
  POINT at;
  GetCursorPos(&at);
  m_form->TrayIcon1MenuRequested({at.x, at.y});
}

void Win32Tray::PopupMenu(ScreenPoint at) {
  // The menu closes when the user clicks elsewhere only if its owner is the foreground
  // window; the WM_NULL after it lets a second right-click open it again at once.
  SetForegroundWindow(Handle());
  TrackPopupMenu(POP_Main, TPM_RIGHTBUTTON, at.x, at.y, 0, Handle(), nullptr);
  PostMessageW(Handle(), WM_NULL, 0, 0);
}

LRESULT Win32Tray::Command(WPARAM wParam) {
  const int id = LOWORD(wParam);
  if (id == ID_POP_MAIN_ABOUT) {
    m_form->POP_Main_AboutClick();
  } else if (id == ID_POP_MAIN_EXIT) {
    m_form->POP_Main_ExitClick();
  } else if (id >= ID_POP_ENV_FIRST && id < ID_POP_ENV_FIRST + settings::sys::kMaxChildCount) {
    m_form->OpenSettingsDialog(id - ID_POP_ENV_FIRST);
  }
  return 0;
}

void Win32Tray::RemoveTrayIcon() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = Handle();
  data.uID = kTrayIconId;
  Shell_NotifyIconW(NIM_DELETE, &data);
}

void Win32Tray::DestroyMenu() {
  if (POP_Main) ::DestroyMenu(POP_Main);
  POP_Main = nullptr;
}

void Win32Tray::ShowAboutBox() { TAboutBox::ShowModal(nullptr); }

// The open box stays where it is: no second one is opened.
void Win32Tray::RaiseAboutBox() {}

void Win32Tray::OpenSettingsDialog(int n, IniFile& iniFile, WatcherControl& watcher) {
  controller::OpenSettingsDialog(FM_DlgEnv, n, iniFile, watcher);
}

void Win32Tray::DiscardSettingsDialog() {
  if (FM_DlgEnv) DestroyWindow(FM_DlgEnv->Handle());
}

HWND Win32Tray::DialogHandle() const { return FM_DlgEnv ? FM_DlgEnv->Handle() : nullptr; }

void Win32Tray::StartWatchTimer(int interval) {
  SetTimer(Handle(), kIniReadTimer, static_cast<UINT>(interval), nullptr);
}

void Win32Tray::StopWatchTimer() { KillTimer(Handle(), kIniReadTimer); }

// The handles stay open until the form frees the list.
void Win32Tray::WatchForEnd(const ProcessInformation&, std::function<void()>) {}

void Win32Tray::StopWatchingEnds() {}

void Win32Tray::Later(std::function<void()> action) {
  m_later.push_back(std::move(action));
  PostMessageW(Handle(), kRunLater, 0, 0);
}

void Win32Tray::ShowError(const std::string& message) { platform::ShowError(message); }

void Win32Tray::EndLoop() { PostQuitMessage(0); }

}  // namespace zentaline::controller
