// The tray program: starts the caption windows and steers them.
#include <QByteArray>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app_icon.h"
#include "application.h"
#include "child_process_posix.h"
#include "japanese_ui.h"
#include "main.h"
#include "settings_path.h"
#include "termination_signals.h"

namespace {

void PrintUsage(const std::string& settings) {
  std::printf(
      "Usage: zentaline [--help | --version]\n"
      "\n"
      "Shows scrolling caption windows on the desktop and an icon in the notification area.\n"
      "The icon's menu opens the settings of each window, the about box and the exit.\n"
      "\n"
      "  --help     print this text and exit\n"
      "  --version  print the version and exit\n"
      "\n"
      "Settings file: %s\n"
      "(ZENTALINE_INI names another one.)\n",
      settings.c_str());
}

// Chooses the settings file, creates a per-user one from the installed default
// configuration on first start, and names it in ZENTALINE_INI so that every caption
// window started from here uses the same file.
std::string PrepareSettingsFile() {
  const zentaline::SettingsInputs inputs = zentaline::CurrentSettingsInputs();
  const zentaline::SettingsChoice choice = zentaline::CurrentSettingsFile();
  std::error_code error;
  std::string path = std::filesystem::absolute(choice.path, error).lexically_normal().string();
  if (error) path = choice.path;
  if (choice.place == zentaline::SettingsPlace::PerUser) {
    const std::string failure =
        zentaline::CreatePerUserFile(path, zentaline::InstalledDefaultsPath(inputs.programDir));
    if (!failure.empty()) std::fprintf(stderr, "controller: %s\n", failure.c_str());
  }
  if (::access(path.c_str(), F_OK) != 0)
    std::fprintf(stderr, "controller: no settings file %s; no caption window is started\n",
                 path.c_str());
  ::setenv("ZENTALINE_INI", path.c_str(), 1);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(zentaline::CurrentSettingsFile().path);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("zentaline %s\n", ZENTALINE_VERSION);
    return 0;
  }

  // Only X11 is supported; on a Wayland desktop the program runs through XWayland.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // Every started window holds a descriptor while it runs.
  zentaline::platform::RaiseDescriptorLimit();

  const std::string iniPath = PrepareSettingsFile();
  zentaline::platform::Application application(argc, argv, QStringLiteral("Zentaline Controller"));
  // The name a StatusNotifier host shows for the icon (its id and title).
  QCoreApplication::setApplicationName(QStringLiteral("Zentaline"));
  application.setQuitOnLastWindowClosed(false);
  try {
    zentaline::controller::InstallJapaneseUi();
    application.setWindowIcon(zentaline::controller::ProgramIcon());
    zentaline::controller::TFM_Main main(iniPath);
    QObject::connect(&main, &zentaline::controller::TFM_Main::Closed, &application,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    main.FormCreate();
    zentaline::platform::RouteTerminationSignals([&main](int) { main.Close(); });
    application.exec();
  } catch (...) {
    zentaline::platform::ShowCurrentException(application.Title());
  }
  return 0;
}
