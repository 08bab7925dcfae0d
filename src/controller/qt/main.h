#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control_message_x11.h"
#include "ini_file.h"
#include "instance_channel.h"
#include "instance_request.h"
#include "processlist.h"
#include "settings_watcher.h"

class QAction;
class QSocketNotifier;

namespace zentaline::controller {

class TFM_DlgEnv;

// The controller's main form. It is never shown: its presence is the tray icon with the
// menu POP_Main. It starts the caption windows, lists them in the menu, watches the
// settings file, opens the settings dialog and the about box, and on exit tells every
// caption window to close. It reaps its children when they end but never ends them.
class TFM_Main : public QObject, public WatcherControl, public RequestTarget {
  Q_OBJECT

 public:
  // `iniPath`: the settings file, which the caption windows are told to use as well.
  explicit TFM_Main(const std::string& iniPath);
  ~TFM_Main() override;

  // Starts the caption windows and builds the menu; the tray icon appears.
  void FormCreate();

  // Requests the close (exit entry, termination signal): FormCloseQuery, then FormClose,
  // which tells every caption window to close and takes the icon away; then Closed() is
  // emitted. The form's resources are freed when it is destroyed after the event loop.
  void Close();

  QMenu& Menu() { return POP_Main; }

  // The requests of later starts for the same settings file: `server` answers them with
  // HandleInstanceRequest until the close begins, when it is dropped so that a new start
  // can claim the file at once.
  void ServeInstance(std::unique_ptr<platform::InstanceServer> server);
  int HandleInstanceRequest(std::string_view request);

  // RequestTarget: each action follows on the event loop.
  void QuitRequested() override;
  void AboutRequested() override;
  void SettingsRequested(int window) override;

  // WatcherControl, for the settings dialog's apply.
  void DisableWatcher() override;
  void TakeCurrentStampAsSeen() override;
  void EnableWatcher() override;
  void Broadcast(ControlCode code) override;

 signals:
  // After FormClose: the program can end.
  void Closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FormCloseQuery();
  void FormClose();
  void IniReadTimerTimer();
  void POP_Main_AboutClick();
  void POP_Main_ExitClick();
  void OpenSettingsDialog(int n);
  void PopupMainMenu(const QPoint& at);
  void WatchForEnd(TProcessInfo& record);

  std::unique_ptr<zentaline::IniFile> IniFile;
  std::optional<platform::ControlChannel> ControlMsg;  // registered before any child starts
  int ChildCount = 0;
  std::unique_ptr<TProcessList> ProcessList;
  std::vector<QAction*> EnvMenuItems;
  std::int32_t IniFileAge = -1;  // the two-second stamp; the watcher decides on m_watcher
  QPointer<TFM_DlgEnv> FM_DlgEnv;

  SettingsWatcher m_watcher{WatchStamp{}};
  int m_readInterval = 0;
  bool m_closed = false;
  std::vector<std::unique_ptr<QSocketNotifier>> m_childEnds;
  std::unique_ptr<platform::InstanceServer> m_instance;
  bool m_aboutOpen = false;

  QMenu POP_Main;
  QTimer IniReadTimer;
  QSystemTrayIcon TrayIcon1;
};

}  // namespace zentaline::controller
