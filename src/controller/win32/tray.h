#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "control_message_win32.h"
#include "main.h"
#include "window_class_win32.h"

namespace zentaline::controller {

class TFM_DlgEnv;

// The controller's tray on Win32: a hidden top-level window (no taskbar button) that owns
// the notification-area icon with the menu POP_Main, the about box, the settings dialog,
// the watcher's window timer and the control message. It only translates the window's
// messages into the form's handlers; the form decides what follows and in which order.
// The children's handles are kept until the form frees them: nothing here watches their
// ends.
class Win32Tray : public platform::Window, public TrayShell {
 public:
  Win32Tray();
  ~Win32Tray() override;

  // The open settings dialog, for the message loop's dialog keys; null when none is open.
  HWND DialogHandle() const;

 private:
  // The form and the registered control message.
  void Attach(TFM_Main& form) override;
  void OpenControlChannel(std::uint32_t settingsKey) override;
  void Broadcast(ControlCode code) override;
  TFM_Main* m_form = nullptr;
  std::optional<platform::ControlChannel> ControlMsg;
  std::uint32_t m_settingsKey = kEveryWindowKey;

  // The icon and its menu: the icon's mouse messages and the menu's commands come to
  // this window.
  void BuildMenu(const std::vector<MenuItem>& layout) override;
  void ShowTrayIcon() override;
  void TrayIcon1Message(LPARAM mouseMessage);
  void PopupMenu(ScreenPoint at) override;
  LRESULT Command(WPARAM wParam);
  void RemoveTrayIcon() override;
  void DestroyMenu() override;
  HMENU POP_Main = nullptr;
  HICON m_trayIcon = nullptr;

  // The dialogs.
  void ShowAboutBox() override;
  void RaiseAboutBox() override;
  void OpenSettingsDialog(int n, IniFile& iniFile, WatcherControl& watcher) override;
  void DiscardSettingsDialog() override;
  TFM_DlgEnv* FM_DlgEnv = nullptr;

  // The watcher's window timer, and the children's ends, which are not watched here.
  void StartWatchTimer(int interval) override;
  void StopWatchTimer() override;
  void WatchForEnd(const ProcessInformation& info, std::function<void()> ended) override;
  void StopWatchingEnds() override;

  // The message loop: Later's actions wait in a queue for a message each.
  void Later(std::function<void()> action) override;
  void ShowError(const std::string& message) override;
  void EndLoop() override;
  std::deque<std::function<void()>> m_later;
};

}  // namespace zentaline::controller
