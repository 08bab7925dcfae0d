#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control_message_win32.h"
#include "file_stamp.h"
#include "ini_file.h"
#include "instance_channel.h"
#include "instance_request.h"
#include "processlist.h"
#include "settings_watcher.h"
#include "window_class_win32.h"

namespace zentaline::controller {

class TFM_DlgEnv;

// The controller's main form: a hidden top-level window (it has no taskbar button) whose
// presence is the tray icon with the menu POP_Main. It starts the caption windows, lists
// them in the menu, watches the settings file on a window timer, opens the settings
// dialog and the about box, and on exit tells every caption window to close. It never
// ends a caption window itself.
class TFM_Main : public platform::Window, public WatcherControl, public RequestTarget {
 public:
  // `iniPath`: the settings file, which the caption windows are told to use as well.
  explicit TFM_Main(const std::string& iniPath);
  ~TFM_Main() override;

  // Starts the caption windows, builds the menu and adds the tray icon.
  void FormCreate();

  // Requests the close (exit entry, log-off): FormCloseQuery, then FormClose, which
  // tells every caption window to close, takes the icon away and ends the message loop.
  // An open dialog and the rest are freed when this object is destroyed, after the loop.
  void Close();

  // The requests of later starts for the same settings file: `server` answers them with
  // HandleInstanceRequest until the close begins, when it is dropped so that a new start
  // can claim the file at once.
  void ServeInstance(std::unique_ptr<platform::InstanceServer> server);
  int HandleInstanceRequest(std::string_view request);

  // RequestTarget: each action is posted to this window as its menu entry's command.
  void QuitRequested() override;
  void AboutRequested() override;
  void SettingsRequested(int window) override;

  // The open settings dialog, for the message loop's dialog keys; null when none is open.
  HWND DialogHandle() const;

  // WatcherControl, for the settings dialog's apply.
  void DisableWatcher() override;
  void TakeCurrentStampAsSeen() override;
  void EnableWatcher() override;
  void Broadcast(ControlCode code) override;

 private:
  bool FormCloseQuery();
  void FormClose();
  void IniReadTimerTimer();
  void POP_Main_AboutClick();
  void POP_Main_ExitClick();
  void OpenSettingsDialog(int n);
  void AddTrayIcon();
  void TrayIcon1Message(LPARAM mouseMessage);
  LRESULT Command(WPARAM wParam);

  std::unique_ptr<zentaline::IniFile> IniFile;
  std::optional<platform::ControlChannel> ControlMsg;  // registered before any child starts
  int ChildCount = 0;
  std::unique_ptr<TProcessList> ProcessList;
  std::vector<int> EnvMenuItems;  // the window numbers of the menu's window entries
  std::int32_t IniFileAge = -1;   // the two-second stamp; the watcher decides on m_watcher
  TFM_DlgEnv* FM_DlgEnv = nullptr;

  SettingsWatcher m_watcher{WatchStamp{}};
  int m_readInterval = 0;
  bool m_closed = false;
  bool m_aboutOpen = false;
  std::unique_ptr<platform::InstanceServer> m_instance;
  HMENU POP_Main = nullptr;
  HICON m_trayIcon = nullptr;
  UINT m_taskbarCreated = 0;
};

}  // namespace zentaline::controller
