#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

#include "control_message_dbus.h"
#include "control_message_x11.h"
#include "main.h"
#include "status_notifier_item.h"

class QSocketNotifier;

namespace zentaline::controller {

class TFM_DlgEnv;

// The controller's tray on Qt: the icon (our StatusNotifierItem where a watcher is on the
// session bus when the icon is first shown, else Qt's XEmbed icon) with the menu
// POP_Main, the about box, the settings dialog, the watcher's timer, the children's ends
// (their pidfds) and the control message on the X root. It only translates Qt's events
// into the form's handlers; the form decides what follows and in which order.
class QtTray : public QObject, public TrayShell {
  Q_OBJECT

 public:
  QtTray();
  ~QtTray() override;

 private:
  // The control message on the X root and on the session bus.
  void OpenControlChannel(std::uint32_t settingsKey) override;
  void Broadcast(ControlCode code) override;
  std::optional<platform::ControlChannel> ControlMsg;
  std::unique_ptr<platform::SessionBusControlSender> m_busControl;
  std::uint32_t m_settingsKey = kEveryWindowKey;

  // The icon and its menu. Qt's XEmbed icon reports presses only: the application's
  // events are filtered for the release of the right button. Only one of the two icons
  // is made, by the first ShowTrayIcon.
  QMenu POP_Main;
  std::vector<QAction*> EnvMenuItems;
  std::unique_ptr<QSystemTrayIcon> TrayIcon1;
  std::unique_ptr<StatusNotifierItem> m_statusItem;
  bool m_filtering = false;
  void BuildMenu(const std::vector<MenuItem>& layout) override;
  void ShowTrayIcon() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void PopupMenu(ScreenPoint at) override;
  void RemoveTrayIcon() override;
  void DestroyMenu() override;

  // The dialogs.
  void ShowAboutBox() override;
  void RaiseAboutBox() override;
  void OpenSettingsDialog(int n, IniFile& iniFile, WatcherControl& watcher) override;
  void DiscardSettingsDialog() override;
  QPointer<TFM_DlgEnv> FM_DlgEnv;

  // The watcher's timer.
  void StartWatchTimer(int interval) override;
  void StopWatchTimer() override;
  QTimer IniReadTimer;

  // The children's ends: a notifier on each pidfd.
  void WatchForEnd(const ProcessInformation& info, std::function<void()> ended) override;
  void StopWatchingEnds() override;
  std::vector<std::unique_ptr<QSocketNotifier>> m_childEnds;

  // The event loop, and the form that its events go to.
  void Later(std::function<void()> action) override;
  void ShowError(const std::string& message) override;
  void EndLoop() override;
  void Attach(TFM_Main& form) override;
  TFM_Main* m_form = nullptr;
};

}  // namespace zentaline::controller
