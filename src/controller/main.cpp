#include "main.h"

#include <cstdio>
#include <utility>

#include "file_stamp.h"
#include "program_name.h"
#include "settings.h"
#include "settings_location.h"
#include "text.h"

namespace zentaline::controller {

TFM_Main::TFM_Main(const std::string& iniPath, TrayShell& shell, StartFunction start)
    : m_shell(shell), m_start(std::move(start)) {
  m_shell.Attach(*this);
  IniFile = std::make_unique<zentaline::IniFile>(iniPath);
  m_readInterval = settings::Read(*IniFile, settings::kSystemSection, settings::sys::readinterval,
                                  m_startProblems);
  ProcessList = std::make_unique<TProcessList>();
  m_watcher.TakeAsSeen(ReadWatchStamp(IniFile->Path()));
  // 0 stops the watcher for the whole run; so does a negative interval, which no timer
  // can have.
  EnableWatcher();
}

TFM_Main::~TFM_Main() {
  if (!m_closed) FormClose();
  // After the loop, in this order: an open dialog is discarded (unapplied edits are lost)
  // before the settings file it edits; the children's ends are no longer watched before
  // the list closes their handles (the children run on); the menu goes last.
  m_shell.DiscardSettingsDialog();
  IniFile.reset();
  m_shell.StopWatchingEnds();
  ProcessList.reset();
  EnvMenuItems.clear();
  m_shell.DestroyMenu();
}

void TFM_Main::FormCreate() {
  // Registered before any child starts, so that a child's first broadcast is understood.
  m_shell.OpenControlChannel(SettingsFileKey(platform::CanonicalSettingsPath(IniFile->Path())));
  std::vector<std::string> messages;
  const settings::FileState state = settings::CheckSettingsFile(*IniFile);
  if (state == settings::FileState::NoWindows) {
    std::fprintf(stderr, "%s: %s\n", platform::ProgramName().c_str(),
                 ErrorBoxText(settings::FileStateMessage(state, IniFile->Path())).c_str());
  } else if (state != settings::FileState::Readable) {
    messages.push_back(settings::FileStateMessage(state, IniFile->Path()));
  }
  settings::Read(*IniFile, settings::kSystemSection, settings::sys::childcount, m_startProblems);
  for (const settings::SettingProblem& problem : m_startProblems)
    messages.push_back(problem.message);
  EnvMenuItems = LaunchChildren(*IniFile, *ProcessList, m_start);
  for (const auto& entry : ProcessList->Entries()) {
    TProcessInfo& record = *entry.second;
    // The record stays for the menu; only its handles go when the child has ended, so
    // that windows that came and went hold none.
    m_shell.WatchForEnd(record.ProcessInfo(), [&record] { record.CloseHandles(); });
  }
  m_shell.BuildMenu(MainMenuLayout(EnvMenuItems));
  m_shell.ShowTrayIcon();
  if (!messages.empty()) {
    m_shell.Later([this, text = ErrorBoxText(messages)] {
      if (!m_closed) m_shell.ShowError(text);
    });
  }
}

void TFM_Main::TrayIcon1MenuRequested(ScreenPoint at) {
  if (!m_closed) m_shell.PopupMenu(at);
}

void TFM_Main::TrayAreaCreated() {
  if (!m_closed) m_shell.ShowTrayIcon();
}

void TFM_Main::IniReadTimerTimer() {
  if (!m_watcher.Changed(ReadWatchStamp(IniFile->Path()))) return;
  Broadcast(CTRL_RELOAD_ALL);
}

void TFM_Main::DisableWatcher() { m_shell.StopWatchTimer(); }

void TFM_Main::TakeCurrentStampAsSeen() { m_watcher.TakeAsSeen(ReadWatchStamp(IniFile->Path())); }

void TFM_Main::EnableWatcher() {
  if (m_readInterval > 0 && !m_closed) m_shell.StartWatchTimer(m_readInterval);
}

void TFM_Main::Broadcast(ControlCode code) { m_shell.Broadcast(code); }

void TFM_Main::POP_Main_AboutClick() {
  if (m_closed) return;
  // The box is modal: a second request while it is open is answered by the open one.
  if (m_aboutOpen) {
    m_shell.RaiseAboutBox();
    return;
  }
  m_aboutOpen = true;
  m_shell.ShowAboutBox();
  m_aboutOpen = false;
}

void TFM_Main::POP_Main_ExitClick() { Close(); }

void TFM_Main::OpenSettingsDialog(int n) {
  if (!m_closed) m_shell.OpenSettingsDialog(n, *IniFile, *this);
}

void TFM_Main::ServeInstance(std::unique_ptr<platform::InstanceServer> server) {
  m_instance = std::move(server);
}

int TFM_Main::HandleInstanceRequest(std::string_view request) {
  std::string refusal;
  const Answer answer = HandleRequest(request, EnvMenuItems, *this, &refusal);
  if (!refusal.empty())
    std::fprintf(stderr, "%s: refused a request: %s\n", platform::ProgramName().c_str(),
                 refusal.c_str());
  return static_cast<int>(answer);
}

// Not run here: the asking program waits for the answer, and the about box and the close
// must not run inside the request's message.
void TFM_Main::QuitRequested() {
  m_shell.Later([this] { Close(); });
}

void TFM_Main::AboutRequested() {
  m_shell.Later([this] { POP_Main_AboutClick(); });
}

void TFM_Main::SettingsRequested(int window) {
  m_shell.Later([this, window] { OpenSettingsDialog(window); });
}

void TFM_Main::Close() {
  if (m_closed || !FormCloseQuery()) return;
  FormClose();
  m_shell.EndLoop();
}

bool TFM_Main::FormCloseQuery() { return true; }

void TFM_Main::FormClose() {
  m_closed = true;
  m_instance.reset();
  // The timer stops before the close is broadcast, so that no reload follows it.
  m_shell.StopWatchTimer();
  Broadcast(CTRL_CLOSE);
  m_shell.RemoveTrayIcon();
}

}  // namespace zentaline::controller
