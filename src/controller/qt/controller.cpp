// The tray program: starts the caption windows and steers them.
#include <QByteArray>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app_icon.h"
#include "application.h"
#include "child_process_posix.h"
#include "command_line.h"
#include "instance_channel.h"
#include "instance_request.h"
#include "japanese_ui.h"
#include "main.h"
#include "program_name.h"
#include "tray.h"
#include "settings_location.h"
#include "settings_path.h"
#include "termination_signals.h"
#include "x_display.h"

namespace {

using namespace zentaline::controller;
using zentaline::platform::ProgramName;
using zentaline::platform::SendInstanceRequest;

// The settings file's path as the controller names it (absolute, not yet created).
std::string SettingsFilePath() {
  const zentaline::SettingsChoice choice = zentaline::CurrentSettingsFile();
  std::error_code error;
  std::string path = std::filesystem::absolute(choice.path, error).lexically_normal().string();
  return error ? choice.path : path;
}

// The name of this settings file's one controller on this display.
std::string InstanceKeyFor(const std::string& settingsPath) {
  const char* display = std::getenv("DISPLAY");
  return zentaline::controller::InstanceKey(
      zentaline::platform::CanonicalSettingsPath(settingsPath),
      zentaline::controller::NormalizedDisplay(display != nullptr ? display : ""));
}

// Hands `request` to the running controller and says what came of it.
int HandOver(const std::string& key, const Request& request, const std::string& settingsPath,
             bool claimedElsewhere) {
  const HandOverReport report = ReportDelivery(
      request, SendInstanceRequest(key, EncodeRequest(request), claimedElsewhere), settingsPath);
  if (!report.message.empty()) std::fprintf(stderr, "%s\n", report.message.c_str());
  return report.exitCode;
}

// Chooses the settings file, creates a per-user one from the installed default
// configuration on first start, and names it in ZENTALINE_INI so that every caption
// window started from here uses the same file.
std::string PrepareSettingsFile(const std::string& path) {
  const zentaline::SettingsInputs inputs = zentaline::CurrentSettingsInputs();
  const zentaline::SettingsChoice choice = zentaline::CurrentSettingsFile();
  if (choice.place == zentaline::SettingsPlace::PerUser) {
    const std::string failure =
        zentaline::CreatePerUserFile(path, zentaline::InstalledDefaultsPath(inputs.programDir));
    if (!failure.empty())
      std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), failure.c_str());
  }
  ::setenv("ZENTALINE_INI", path.c_str(), 1);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0) zentaline::platform::SetProgramName(argv[0]);
  const CommandLine line = zentaline::controller::ParseCommandLine(
      std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (line.action) {
    case CommandLine::Help:
      std::fputs(
          zentaline::controller::UsageText(ProgramName(), zentaline::CurrentSettingsFile()).c_str(),
          stdout);
      return 0;
    case CommandLine::Version:
      std::printf("zentaline %s\n", ZENTALINE_VERSION);
      return 0;
    case CommandLine::Invalid:
      std::fprintf(stderr, "%s: %s\n\n%s", ProgramName().c_str(), line.error.c_str(),
                   zentaline::controller::UsageText(ProgramName(), zentaline::CurrentSettingsFile())
                       .c_str());
      return zentaline::controller::kUsageExitCode;
    case CommandLine::Quit:
    case CommandLine::About:
    case CommandLine::Settings: {
      const std::string settingsPath = SettingsFilePath();
      return HandOver(InstanceKeyFor(settingsPath), zentaline::controller::SteeringRequest(line),
                      settingsPath, false);
    }
    case CommandLine::Run:
      break;
  }

  // Only X11 is supported; on a Wayland desktop the program runs through XWayland.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  if (zentaline::platform::UsesXcbPlatform()) {
    if (const std::string problem = zentaline::platform::XDisplayProblem(); !problem.empty()) {
      std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), problem.c_str());
      return 1;
    }
  }
  // Every started window holds a descriptor while it runs.
  zentaline::platform::RaiseDescriptorLimit();

  zentaline::platform::Application application(argc, argv, QStringLiteral("Zentaline Controller"));
  // The name a StatusNotifier host shows for the icon (its id and title).
  QCoreApplication::setApplicationName(QStringLiteral("Zentaline"));
  application.setQuitOnLastWindowClosed(false);

  // One controller per settings file on this display: a start that finds one hands over.
  const std::string settingsPath = SettingsFilePath();
  const std::string key = InstanceKeyFor(settingsPath);
  zentaline::controller::TFM_Main* served = nullptr;
  zentaline::platform::InstanceClaim claim = zentaline::platform::ClaimInstance(
      key, zentaline::controller::kMaxRequestBytes,
      static_cast<int>(zentaline::controller::Answer::Refused),
      [&served](std::string_view request) {
        return served != nullptr ? served->HandleInstanceRequest(request)
                                 : static_cast<int>(zentaline::controller::Answer::Refused);
      });
  if (claim.outcome == zentaline::platform::InstanceClaim::AnotherRuns)
    return HandOver(key, Request{Request::Start}, settingsPath, true);
  if (claim.outcome == zentaline::platform::InstanceClaim::Unavailable)
    std::fprintf(stderr,
                 "%s: %s; this controller cannot be found by later starts or steered "
                 "from the command line\n",
                 ProgramName().c_str(), claim.problem.c_str());

  const std::string iniPath = PrepareSettingsFile(settingsPath);
  try {
    zentaline::controller::InstallJapaneseUi();
    application.setWindowIcon(zentaline::controller::ProgramIcon());
    // The tray outlives the form, which still uses it while it is destroyed.
    zentaline::controller::QtTray tray;
    zentaline::controller::TFM_Main main(iniPath, tray);
    served = &main;
    if (claim.server) main.ServeInstance(std::move(claim.server));
    main.FormCreate();
    zentaline::platform::RouteTerminationSignals([&main](int) { main.Close(); });
    application.exec();
    served = nullptr;
  } catch (...) {
    served = nullptr;
    zentaline::platform::ShowCurrentException(application.Title());
  }
  return 0;
}
