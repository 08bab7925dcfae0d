#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control_message.h"
#include "ini_file.h"
#include "instance_channel.h"
#include "instance_request.h"
#include "main_menu.h"
#include "processinfo.h"
#include "processlist.h"
#include "settings.h"
#include "settings_watcher.h"

namespace zentaline::controller {

class TFM_Main;

// A position on the screen in the face's own pixels (where the tray menu opens).
struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// What the controller's form needs of a window system: the tray icon and its menu, the
// about box, the settings dialog, the watcher's timer, the end of a child where the system
// reports one, the control message and the message loop. Each face implements it; it
// decides nothing about order or about what may still act after the close, which the form
// owns. Every call comes on the UI thread.
class TrayShell {
 public:
  virtual ~TrayShell() = default;

  // The form that the face's events go to (menu clicks, the timer, the tray icon, the
  // system's close requests). Called once, from the form's constructor.
  virtual void Attach(TFM_Main& form) = 0;

  // The control message: opened once, before any caption window starts, for the settings
  // file with `settingsKey`; each broadcast carries that key, so that only the windows of
  // that file act on it. A broadcast before the opening sends nothing.
  virtual void OpenControlChannel(std::uint32_t settingsKey) = 0;
  virtual void Broadcast(ControlCode code) = 0;

  // Builds POP_Main from `layout`, top to bottom. A window entry's click calls the form's
  // OpenSettingsDialog with the entry's tag, the about entry POP_Main_AboutClick, the exit
  // entry POP_Main_ExitClick.
  virtual void BuildMenu(const std::vector<MenuItem>& layout) = 0;
  // Shows the tray icon (again, after the notification area came back), and opens
  // POP_Main at `at`.
  virtual void ShowTrayIcon() = 0;
  virtual void PopupMenu(ScreenPoint at) = 0;
  // Closes an open menu and takes the icon away.
  virtual void RemoveTrayIcon() = 0;
  // Frees the menu's entries, after the loop.
  virtual void DestroyMenu() = 0;

  // The modal about box: returns when it is dismissed. RaiseAboutBox answers a second
  // request while it is open.
  virtual void ShowAboutBox() = 0;
  virtual void RaiseAboutBox() = 0;

  // The settings dialog of window `n` (see dlgenv.h), and its discarding after the loop.
  virtual void OpenSettingsDialog(int n, IniFile& iniFile, WatcherControl& watcher) = 0;
  virtual void DiscardSettingsDialog() = 0;

  // The watcher's timer, which calls the form's IniReadTimerTimer. Starting it restarts
  // its period: the next tick comes a full interval later.
  virtual void StartWatchTimer(int interval) = 0;
  virtual void StopWatchTimer() = 0;

  // Where the system reports a child's end while the controller runs, calls `ended` once
  // then; elsewhere nothing. StopWatchingEnds comes before the handles are closed.
  virtual void WatchForEnd(const ProcessInformation& info, std::function<void()> ended) = 0;
  virtual void StopWatchingEnds() = 0;

  // Runs `action` on the loop after the current message (never inside it).
  virtual void Later(std::function<void()> action) = 0;
  // The modal error box with `message` (also written to standard error); returns when it
  // is dismissed.
  virtual void ShowError(const std::string& message) = 0;
  // Ends the message loop.
  virtual void EndLoop() = 0;
};

// The controller's main form, never shown: its presence is the tray icon with the menu
// POP_Main. It starts the caption windows, lists them in the menu, watches the settings
// file, opens the settings dialog and the about box, and on exit tells every caption
// window to close. It never ends a caption window itself. It owns the order of all of
// this; the face behind TrayShell only speaks to its window system.
class TFM_Main : public WatcherControl, public RequestTarget {
 public:
  // `iniPath`: the settings file, which the caption windows are told to use as well.
  // `start` starts one caption window (tests pass a stand-in).
  TFM_Main(const std::string& iniPath, TrayShell& shell, StartFunction start = StartChild);
  ~TFM_Main() override;
  TFM_Main(const TFM_Main&) = delete;
  TFM_Main& operator=(const TFM_Main&) = delete;

  // Opens the control channel, starts the caption windows, builds the menu and shows the
  // tray icon; then, on the loop, one box tells what kept the settings file from giving
  // windows (the file cannot be read or is empty) and each value of [SYSTEM] that is no
  // number or lies outside its range. A readable file without windows is said on standard
  // error only, since a tray alone is a use of its own.
  void FormCreate();

  // Requests the close (exit entry, request, log-off, termination signal): FormCloseQuery,
  // then FormClose, then the loop ends. A second close does nothing. The rest is freed when
  // the form is destroyed after the loop: a close that came in a nested loop (a chooser of
  // the open settings dialog, a message box) must not find the dialog or the settings file
  // gone when that loop returns to its handler.
  void Close();

  // The requests of later starts for the same settings file: `server` answers them with
  // HandleInstanceRequest until the close begins, when it is dropped so that a new start
  // can claim the file at once.
  void ServeInstance(std::unique_ptr<platform::InstanceServer> server);
  int HandleInstanceRequest(std::string_view request);

  // The face's events.
  void POP_Main_AboutClick();
  void POP_Main_ExitClick();
  void OpenSettingsDialog(int n);
  void IniReadTimerTimer();
  // The user asked for the tray menu (the right button released over the icon).
  void TrayIcon1MenuRequested(ScreenPoint at);
  // The notification area (re)started: every icon was gone.
  void TrayAreaCreated();

  // RequestTarget: each action follows on the loop.
  void QuitRequested() override;
  void AboutRequested() override;
  void SettingsRequested(int window) override;

  // WatcherControl, for the settings dialog's apply.
  void DisableWatcher() override;
  void TakeCurrentStampAsSeen() override;
  void EnableWatcher() override;
  void Broadcast(ControlCode code) override;

 private:
  bool FormCloseQuery();
  void FormClose();

  TrayShell& m_shell;
  StartFunction m_start;
  std::unique_ptr<zentaline::IniFile> IniFile;
  std::unique_ptr<TProcessList> ProcessList;
  std::vector<int> EnvMenuItems;  // the window numbers of the menu's window entries

  SettingsWatcher m_watcher{WatchStamp{}};
  int m_readInterval = 0;
  bool m_closed = false;
  // What the start found wrong with the settings file and its values.
  settings::SettingProblems m_startProblems;
  bool m_aboutOpen = false;
  std::unique_ptr<platform::InstanceServer> m_instance;
};

}  // namespace zentaline::controller
