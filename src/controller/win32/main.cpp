#include "main.h"

#include <shellapi.h>

#include <cstdio>

#include "aboutbox.h"
#include "dlgenv.h"
#include "main_menu.h"
#include "resource.h"
#include "settings.h"
#include "wide_text.h"

namespace zentaline::controller {
namespace {

constexpr UINT kTrayMessage = WM_APP + 1;  // the tray icon's mouse messages
constexpr UINT kTrayIconId = 1;
constexpr UINT_PTR kIniReadTimer = 1;

}  // namespace

TFM_Main::TFM_Main(const std::string& iniPath) {
  IniFile = std::make_unique<zentaline::IniFile>(iniPath);
  m_readInterval = settings::Read(*IniFile, settings::kSystemSection, settings::sys::readinterval);
  ProcessList = std::make_unique<TProcessList>();
  IniFileAge = FileStamp(IniFile->Path());
  m_watcher.TakeAsSeen(ReadWatchStamp(IniFile->Path()));

  // Explorer broadcasts this when it (re)starts its taskbar: every tray icon is gone then.
  m_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  On(m_taskbarCreated, [this](WPARAM, LPARAM) {
    AddTrayIcon();
    return 0;
  });
  On(kTrayMessage, [this](WPARAM, LPARAM lParam) {
    TrayIcon1Message(lParam);
    return 0;
  });
  On(WM_TIMER, [this](WPARAM id, LPARAM) {
    if (id == kIniReadTimer) IniReadTimerTimer();
    return 0;
  });
  On(WM_COMMAND, [this](WPARAM wParam, LPARAM) { return Command(wParam); });
  // Log-off and shutdown end the controller as its exit entry does.
  On(WM_QUERYENDSESSION, [](WPARAM, LPARAM) { return TRUE; });
  On(WM_ENDSESSION, [this](WPARAM ending, LPARAM) {
    if (ending) Close();
    return 0;
  });
  On(WM_CLOSE, [this](WPARAM, LPARAM) {
    Close();
    return 0;
  });
  // Never shown: a popup without a taskbar button that still gets the broadcasts sent to
  // top-level windows (TaskbarCreated), which a message-only window would not.
  Create(L"ZentalineController", 0, WS_EX_TOOLWINDOW, WS_POPUP, L"Zentaline Controller", 0, 0, 0, 0);

  // 0 stops the watcher for the whole run; so does a negative interval.
  EnableWatcher();
}

TFM_Main::~TFM_Main() {
  if (!m_closed) FormClose();
  // The rest of the close is done here, once the message loop has ended: an exit chosen
  // while a chooser of the settings dialog ran is taken from that chooser's loop, which
  // must not find the dialog or the settings file gone when it returns. An open dialog
  // is discarded: unapplied edits are lost.
  if (FM_DlgEnv) DestroyWindow(FM_DlgEnv->Handle());
  IniFile.reset();
  ProcessList.reset();  // closes the children's handles; the children run on
  if (POP_Main) DestroyMenu(POP_Main);
  EnvMenuItems.clear();
  if (m_trayIcon) DestroyIcon(m_trayIcon);
}

void TFM_Main::FormCreate() {
  ControlMsg.emplace();
  ChildCount = settings::Read(*IniFile, settings::kSystemSection, settings::sys::childcount);
  const std::vector<int> started = LaunchChildren(*IniFile, *ProcessList);

  POP_Main = CreatePopupMenu();
  for (const MenuItem& item : MainMenuLayout(started)) {
    switch (item.kind) {
      case MenuItem::Separator:
        AppendMenuW(POP_Main, MF_SEPARATOR, 0, nullptr);
        break;
      case MenuItem::Env:
        AppendMenuW(POP_Main, MF_STRING, ID_POP_ENV_FIRST + item.tag, FromUtf8(item.caption).c_str());
        EnvMenuItems.push_back(item.tag);
        break;
      case MenuItem::About:
        AppendMenuW(POP_Main, MF_STRING, ID_POP_MAIN_ABOUT, FromUtf8(item.caption).c_str());
        break;
      case MenuItem::Exit:
        AppendMenuW(POP_Main, MF_STRING, ID_POP_MAIN_EXIT, FromUtf8(item.caption).c_str());
        break;
    }
  }

  m_trayIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ZENTALINE),
                                             IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  // Without a notification area yet, the icon is added when TaskbarCreated announces one.
  AddTrayIcon();
}

void TFM_Main::AddTrayIcon() {
  if (m_closed) return;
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

void TFM_Main::TrayIcon1Message(LPARAM mouseMessage) {
  if (LOWORD(mouseMessage) != WM_RBUTTONUP || m_closed) return;
  POINT at;
  GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only if its owner is the foreground
  // window; the WM_NULL after it lets a second right-click open it again at once.
  SetForegroundWindow(Handle());
  TrackPopupMenu(POP_Main, TPM_RIGHTBUTTON, at.x, at.y, 0, Handle(), nullptr);
  PostMessageW(Handle(), WM_NULL, 0, 0);
}

LRESULT TFM_Main::Command(WPARAM wParam) {
  const int id = LOWORD(wParam);
  if (id == ID_POP_MAIN_ABOUT) {
    POP_Main_AboutClick();
  } else if (id == ID_POP_MAIN_EXIT) {
    POP_Main_ExitClick();
  } else if (id >= ID_POP_ENV_FIRST && id < ID_POP_ENV_FIRST + settings::sys::kMaxChildCount) {
    OpenSettingsDialog(id - ID_POP_ENV_FIRST);
  }
  return 0;
}

void TFM_Main::IniReadTimerTimer() {
  if (!m_watcher.Changed(ReadWatchStamp(IniFile->Path()))) return;
  IniFileAge = FileStamp(IniFile->Path());
  Broadcast(CTRL_RELOAD_ALL);
}

void TFM_Main::DisableWatcher() { KillTimer(Handle(), kIniReadTimer); }

void TFM_Main::TakeCurrentStampAsSeen() {
  IniFileAge = FileStamp(IniFile->Path());
  m_watcher.TakeAsSeen(ReadWatchStamp(IniFile->Path()));
}

// Setting the timer anew restarts its period: the next tick comes a full interval later.
void TFM_Main::EnableWatcher() {
  if (m_readInterval > 0 && !m_closed) SetTimer(Handle(), kIniReadTimer, static_cast<UINT>(m_readInterval), nullptr);
}

void TFM_Main::Broadcast(ControlCode code) {
  if (ControlMsg) ControlMsg->Broadcast(code);
}

void TFM_Main::POP_Main_AboutClick() {
  // The box is modal: a request for it while it is open opens no second one.
  if (m_aboutOpen) return;
  m_aboutOpen = true;
  TAboutBox::ShowModal(nullptr);
  m_aboutOpen = false;
}

void TFM_Main::ServeInstance(std::unique_ptr<platform::InstanceServer> server) {
  m_instance = std::move(server);
}

int TFM_Main::HandleInstanceRequest(std::string_view request) {
  std::string refusal;
  const Answer answer = HandleRequest(request, EnvMenuItems, *this, &refusal);
  if (!refusal.empty()) std::fprintf(stderr, "controller: refused a request: %s\n", refusal.c_str());
  return static_cast<int>(answer);
}

// Posted, not run here: the asking program waits for the answer, and the about box and the
// close must not run inside the request's message.
void TFM_Main::QuitRequested() { PostMessageW(Handle(), WM_COMMAND, ID_POP_MAIN_EXIT, 0); }

void TFM_Main::AboutRequested() { PostMessageW(Handle(), WM_COMMAND, ID_POP_MAIN_ABOUT, 0); }

void TFM_Main::SettingsRequested(int window) {
  PostMessageW(Handle(), WM_COMMAND, ID_POP_ENV_FIRST + window, 0);
}

void TFM_Main::POP_Main_ExitClick() { Close(); }

void TFM_Main::OpenSettingsDialog(int n) { controller::OpenSettingsDialog(FM_DlgEnv, n, *IniFile, *this); }

HWND TFM_Main::DialogHandle() const { return FM_DlgEnv ? FM_DlgEnv->Handle() : nullptr; }

void TFM_Main::Close() {
  if (m_closed || !FormCloseQuery()) return;
  FormClose();
}

bool TFM_Main::FormCloseQuery() { return true; }

void TFM_Main::FormClose() {
  m_closed = true;
  m_instance.reset();
  KillTimer(Handle(), kIniReadTimer);
  Broadcast(CTRL_CLOSE);
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = Handle();
  data.uID = kTrayIconId;
  Shell_NotifyIconW(NIM_DELETE, &data);
  PostQuitMessage(0);
}

}  // namespace zentaline::controller
