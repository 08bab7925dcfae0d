#include "tray.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QMouseEvent>
#include <QSocketNotifier>

#include <cstdio>
#include <utility>

#include "aboutbox.h"
#include "application.h"
#include "app_icon.h"
#include "control_message_dbus.h"
#include "child_process_posix.h"
#include "dlgenv.h"
#include "program_name.h"

namespace zentaline::controller {
namespace {

// Qt's XEmbed tray icon is a widget of this class. Qt reports only button presses on it;
// the menu opens on the release of the right button, so we watch its events ourselves.
bool IsXEmbedTrayIcon(const QObject* object) {
  return object->isWidgetType() && object->inherits("QSystemTrayIconSys");
}

ScreenPoint ToScreenPoint(const QPoint& at) { return {at.x(), at.y()}; }

}  // namespace

QtTray::QtTray() {
  connect(&IniReadTimer, &QTimer::timeout, this, [this] { m_form->IniReadTimerTimer(); });
}

QtTray::~QtTray() {
  if (m_filtering) qApp->removeEventFilter(this);
}

void QtTray::Attach(TFM_Main& form) { m_form = &form; }

void QtTray::OpenControlChannel(std::uint32_t settingsKey) {
  ControlMsg = platform::ControlChannel::ForApplication();
  m_settingsKey = settingsKey;
  m_busControl = std::make_unique<platform::SessionBusControlSender>(settingsKey);
  // Another connection holds the name (a controller of the same file on another display of
  // this session): the windows that take their codes from the bus do not hear this one.
  if (!m_busControl->Claimed() && QDBusConnection::sessionBus().isConnected())
    std::fprintf(stderr,
                 "%s: the session bus name %s is taken; caption windows without an X "
                 "display do not get this controller's codes\n",
                 platform::ProgramName().c_str(), m_busControl->Name().c_str());
}

// On the X root for the windows of the X display, and on the session bus for those that
// have none; each window takes one of the two.
void QtTray::Broadcast(ControlCode code) {
  if (ControlMsg) ControlMsg->Broadcast({code, m_settingsKey});
  if (m_busControl) m_busControl->Broadcast(code);
}

void QtTray::BuildMenu(const std::vector<MenuItem>& layout) {
  // The menu keeps every separator of its layout, also the one that leads it when no
  // window entry stands above it.
  POP_Main.setSeparatorsCollapsible(false);
  for (const MenuItem& item : layout) {
    switch (item.kind) {
      case MenuItem::Separator:
        POP_Main.addSeparator();
        break;
      case MenuItem::Env: {
        QAction* action = POP_Main.addAction(QString::fromStdString(item.caption));
        action->setObjectName(QStringLiteral("POP_ENV%1").arg(item.tag));
        action->setData(item.tag);
        connect(action, &QAction::triggered, this,
                [this, action] { m_form->OpenSettingsDialog(action->data().toInt()); });
        EnvMenuItems.push_back(action);
        break;
      }
      case MenuItem::About:
        connect(POP_Main.addAction(QString::fromStdString(item.caption)), &QAction::triggered,
                this, [this] { m_form->POP_Main_AboutClick(); });
        break;
      case MenuItem::Exit:
        connect(POP_Main.addAction(QString::fromStdString(item.caption)), &QAction::triggered,
                this, [this] { m_form->POP_Main_ExitClick(); });
        break;
    }
  }
}

void QtTray::ShowTrayIcon() {
  // Qt's own StatusNotifierItem drops the position a host asks the menu for, and the
  // pointer position Qt would use instead is stale under XWayland when the click came from
  // a Wayland panel: the item is ours, and the menu opens where the host says (or the host
  // draws it from the exported menu).
  if (!TrayIcon1 && !m_statusItem && StatusNotifierItem::WatcherPresent()) {
    m_statusItem = std::make_unique<StatusNotifierItem>(ProgramIcon(), QStringLiteral("Zentaline"),
                                                        POP_Main);
    connect(m_statusItem.get(), &StatusNotifierItem::ContextMenuRequested, this,
            [this](QPoint at) { m_form->TrayIcon1MenuRequested(ToScreenPoint(at)); });
    connect(m_statusItem.get(), &StatusNotifierItem::WatcherStarted, this,
            [this] { m_form->TrayAreaCreated(); });
  }
  if (m_statusItem) {
    m_statusItem->Register();
    return;
  }
  if (!TrayIcon1) {
    TrayIcon1 = std::make_unique<QSystemTrayIcon>();
    TrayIcon1->setIcon(ProgramIcon());
    TrayIcon1->setToolTip(QStringLiteral("Zentaline"));
    // Qt would open this menu on the press of the right button; the event filter keeps
    // that press from Qt.
    TrayIcon1->setContextMenu(&POP_Main);
  }
  if (!m_filtering) qApp->installEventFilter(this);
  m_filtering = true;
  if (!QSystemTrayIcon::isSystemTrayAvailable())
    std::fprintf(stderr, "%s: no notification area found yet; the icon appears when one starts\n",
                 platform::ProgramName().c_str());
  TrayIcon1->show();
}

bool QtTray::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  if ((press || event->type() == QEvent::MouseButtonRelease) && IsXEmbedTrayIcon(watched)) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton) return false;
    if (press) return true;
    m_form->TrayIcon1MenuRequested(ToScreenPoint(mouse->globalPosition().toPoint()));
  }
  return false;
}

void QtTray::PopupMenu(ScreenPoint at) {
  POP_Main.popup(QPoint(at.x, at.y));
  POP_Main.activateWindow();
}

void QtTray::RemoveTrayIcon() {
  qApp->removeEventFilter(this);
  m_filtering = false;
  POP_Main.hide();
  if (TrayIcon1) TrayIcon1->hide();
  m_statusItem.reset();
}

void QtTray::DestroyMenu() {
  for (QAction* action : EnvMenuItems) delete action;
  EnvMenuItems.clear();
}

void QtTray::ShowAboutBox() {
  TAboutBox box;
  box.exec();
}

void QtTray::RaiseAboutBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<TAboutBox*>(widget) == nullptr) continue;
    widget->raise();
    widget->activateWindow();
  }
}

void QtTray::OpenSettingsDialog(int n, IniFile& iniFile, WatcherControl& watcher) {
  controller::OpenSettingsDialog(FM_DlgEnv, n, iniFile, watcher);
}

void QtTray::DiscardSettingsDialog() { delete FM_DlgEnv.data(); }

void QtTray::StartWatchTimer(int interval) { IniReadTimer.start(interval); }

void QtTray::StopWatchTimer() { IniReadTimer.stop(); }

void QtTray::WatchForEnd(const ProcessInformation& info, std::function<void()> ended) {
  if (info.hProcess < 0) return;
  // A pidfd becomes readable when its process ends; then it is reaped, so that no zombie
  // remains while the controller runs.
  auto notifier = std::make_unique<QSocketNotifier>(info.hProcess, QSocketNotifier::Read);
  QSocketNotifier* raw = notifier.get();
  const pid_t pid = static_cast<pid_t>(info.dwProcessId);
  connect(raw, &QSocketNotifier::activated, this, [raw, pid, ended = std::move(ended)] {
    if (!platform::ReapIfEnded(pid)) return;
    raw->setEnabled(false);
    ended();
  });
  m_childEnds.push_back(std::move(notifier));
}

void QtTray::StopWatchingEnds() { m_childEnds.clear(); }

void QtTray::Later(std::function<void()> action) { QTimer::singleShot(0, this, std::move(action)); }

void QtTray::ShowError(const std::string& message) {
  platform::ShowError(platform::ApplicationTitle(), message);
}

void QtTray::EndLoop() { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); }

}  // namespace zentaline::controller
