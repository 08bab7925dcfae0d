#include "main.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

#include "aboutbox.h"
#include "app_icon.h"
#include "child_process_posix.h"
#include "dlgenv.h"
#include "file_stamp.h"
#include "main_menu.h"
#include "settings.h"

namespace zentaline::controller {
namespace {

// Qt's XEmbed tray icon is a widget of this class. Qt reports only button presses on it;
// the menu opens on the release of the right button, so we watch its events ourselves.
bool IsXEmbedTrayIcon(const QObject* object) {
  return object->isWidgetType() && object->inherits("QSystemTrayIconSys");
}

bool HasXEmbedTrayIcon() {
  for (const QWidget* widget : QApplication::topLevelWidgets())
    if (IsXEmbedTrayIcon(widget)) return true;
  return false;
}

}  // namespace

TFM_Main::TFM_Main(const std::string& iniPath) {
  IniFile = std::make_unique<zentaline::IniFile>(iniPath);
  m_readInterval = settings::Read(*IniFile, settings::kSystemSection, settings::sys::readinterval);
  ProcessList = std::make_unique<TProcessList>();
  IniFileAge = FileStamp(IniFile->Path());
  m_watcher.TakeAsSeen(ReadWatchStamp(IniFile->Path()));

  connect(&IniReadTimer, &QTimer::timeout, this, &TFM_Main::IniReadTimerTimer);
  // 0 stops the watcher for the whole run; so does a negative interval, which no timer
  // can have.
  EnableWatcher();
}

TFM_Main::~TFM_Main() {
  if (!m_closed) FormClose();
  // The rest of the close is done here, once the event loop has ended: a close that came
  // from a signal may have arrived in a nested loop (a chooser of the open settings
  // dialog, a message box), whose handler must not find the dialog or the settings file
  // gone when the loop returns to it. An open dialog is discarded: unapplied edits are
  // lost.
  delete FM_DlgEnv.data();
  IniFile.reset();
  // The notifiers watch the handles that the list is about to close.
  m_childEnds.clear();
  ProcessList.reset();
  for (QAction* action : EnvMenuItems) delete action;
  EnvMenuItems.clear();
}

void TFM_Main::FormCreate() {
  ControlMsg = platform::ControlChannel::ForApplication();
  ChildCount = settings::Read(*IniFile, settings::kSystemSection, settings::sys::childcount);
  if (ChildCount > settings::sys::kMaxChildCount)
    std::fprintf(stderr,
                 "controller: childcount %d is more than %d; windows %d and up are not started\n",
                 ChildCount, settings::sys::kMaxChildCount, settings::sys::kMaxChildCount);
  const std::vector<int> started = LaunchChildren(*IniFile, *ProcessList);
  for (const auto& entry : ProcessList->Entries()) WatchForEnd(*entry.second);

  // The menu keeps every separator of its layout, also the one that leads it when no
  // window entry stands above it.
  POP_Main.setSeparatorsCollapsible(false);
  for (const MenuItem& item : MainMenuLayout(started)) {
    switch (item.kind) {
      case MenuItem::Separator:
        POP_Main.addSeparator();
        break;
      case MenuItem::Env: {
        QAction* action = POP_Main.addAction(QString::fromStdString(item.caption));
        action->setObjectName(QStringLiteral("POP_ENV%1").arg(item.tag));
        action->setData(item.tag);
        connect(action, &QAction::triggered, this,
                [this, action] { OpenSettingsDialog(action->data().toInt()); });
        EnvMenuItems.push_back(action);
        break;
      }
      case MenuItem::About:
        connect(POP_Main.addAction(QString::fromStdString(item.caption)), &QAction::triggered,
                this, &TFM_Main::POP_Main_AboutClick);
        break;
      case MenuItem::Exit:
        connect(POP_Main.addAction(QString::fromStdString(item.caption)), &QAction::triggered,
                this, &TFM_Main::POP_Main_ExitClick);
        break;
    }
  }

  TrayIcon1.setIcon(ProgramIcon());
  TrayIcon1.setToolTip(QStringLiteral("Zentaline"));
  // On a StatusNotifier host Qt exports this menu over D-Bus (com.canonical.dbusmenu), and
  // the host opens it where it opens menus. On an XEmbed tray Qt would open it on the
  // press of the right button; the event filter keeps that press from Qt.
  TrayIcon1.setContextMenu(&POP_Main);
  qApp->installEventFilter(this);
  // A StatusNotifier host that does not read exported menus asks for the menu with a
  // context activation instead.
  connect(&TrayIcon1, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Context && !HasXEmbedTrayIcon())
              PopupMainMenu(QCursor::pos());
          });
  if (!QSystemTrayIcon::isSystemTrayAvailable())
    std::fputs("controller: no notification area found yet; the icon appears when one starts\n",
               stderr);
  TrayIcon1.show();
}

void TFM_Main::WatchForEnd(TProcessInfo& record) {
  const ProcessInformation& info = record.ProcessInfo();
  if (info.hProcess < 0) return;
  // A pidfd becomes readable when its process ends; then it is reaped, so that no
  // zombie remains while the controller runs, and its descriptor is closed, so that
  // windows that came and went use none. The record stays for the menu.
  auto notifier = std::make_unique<QSocketNotifier>(info.hProcess, QSocketNotifier::Read);
  QSocketNotifier* raw = notifier.get();
  const pid_t pid = info.dwProcessId;
  connect(raw, &QSocketNotifier::activated, this, [raw, pid, &record] {
    if (!platform::ReapIfEnded(pid)) return;
    raw->setEnabled(false);
    record.CloseHandles();
  });
  m_childEnds.push_back(std::move(notifier));
}

bool TFM_Main::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  if ((press || event->type() == QEvent::MouseButtonRelease) && IsXEmbedTrayIcon(watched)) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton) return false;
    if (press) return true;
    PopupMainMenu(mouse->globalPosition().toPoint());
  }
  return false;
}

void TFM_Main::PopupMainMenu(const QPoint& at) {
  if (m_closed) return;
  POP_Main.popup(at);
  POP_Main.activateWindow();
}

void TFM_Main::IniReadTimerTimer() {
  if (!m_watcher.Changed(ReadWatchStamp(IniFile->Path()))) return;
  IniFileAge = FileStamp(IniFile->Path());
  Broadcast(CTRL_RELOAD_ALL);
}

void TFM_Main::DisableWatcher() { IniReadTimer.stop(); }

void TFM_Main::TakeCurrentStampAsSeen() {
  IniFileAge = FileStamp(IniFile->Path());
  m_watcher.TakeAsSeen(ReadWatchStamp(IniFile->Path()));
}

void TFM_Main::EnableWatcher() {
  if (m_readInterval > 0 && !m_closed) IniReadTimer.start(m_readInterval);
}

void TFM_Main::Broadcast(ControlCode code) {
  if (ControlMsg) ControlMsg->Broadcast(code);
}

void TFM_Main::POP_Main_AboutClick() {
  // The box is modal: a second request while it is open brings it forward instead.
  if (m_aboutOpen) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<TAboutBox*>(widget) == nullptr) continue;
      widget->raise();
      widget->activateWindow();
    }
    return;
  }
  m_aboutOpen = true;
  TAboutBox box;
  box.exec();
  m_aboutOpen = false;
}

void TFM_Main::ServeInstance(std::unique_ptr<platform::InstanceServer> server) {
  m_instance = std::move(server);
}

int TFM_Main::HandleInstanceRequest(std::string_view request) {
  std::vector<int> windows;
  for (const QAction* action : EnvMenuItems) windows.push_back(action->data().toInt());
  std::string refusal;
  const Answer answer = HandleRequest(request, windows, *this, &refusal);
  if (!refusal.empty())
    std::fprintf(stderr, "controller: refused a request: %s\n", refusal.c_str());
  return static_cast<int>(answer);
}

void TFM_Main::QuitRequested() {
  QTimer::singleShot(0, this, [this] { Close(); });
}

void TFM_Main::AboutRequested() {
  QTimer::singleShot(0, this, [this] {
    if (!m_closed) POP_Main_AboutClick();
  });
}

void TFM_Main::SettingsRequested(int window) {
  QTimer::singleShot(0, this, [this, window] {
    if (!m_closed) OpenSettingsDialog(window);
  });
}

void TFM_Main::POP_Main_ExitClick() { Close(); }

void TFM_Main::OpenSettingsDialog(int n) {
  controller::OpenSettingsDialog(FM_DlgEnv, n, *IniFile, *this);
}

void TFM_Main::Close() {
  if (m_closed || !FormCloseQuery()) return;
  FormClose();
  emit Closed();
}

bool TFM_Main::FormCloseQuery() { return true; }

void TFM_Main::FormClose() {
  m_closed = true;
  m_instance.reset();
  IniReadTimer.stop();
  Broadcast(CTRL_CLOSE);
  qApp->removeEventFilter(this);
  POP_Main.hide();
  TrayIcon1.hide();
}

}  // namespace zentaline::controller
