// The tray program on Windows: starts the caption windows and steers them.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "application_win32.h"
#include "command_line.h"
#include "instance_channel.h"
#include "instance_request.h"
#include "main.h"
#include "program_name.h"
#include "settings_location.h"
#include "settings_path.h"
#include "tray.h"
#include "wide_text_win32.h"

namespace {

using namespace zentaline::controller;
using zentaline::platform::SendInstanceRequest;

// The message loop, with the keys of the modeless settings dialog (Tab, Enter, Esc)
// handled by the dialog.
int RunLoop(const zentaline::controller::Win32Tray& tray) {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    const HWND dialog = tray.DialogHandle();
    if (dialog && IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

// The words of the command line as UTF-8, the program's name first.
std::vector<std::string> Words() {
  std::vector<std::string> words;
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (split == nullptr) return words;
  for (int i = 0; i < count; ++i) words.push_back(zentaline::platform::Utf8FromWide(split[i]));
  LocalFree(split);
  return words;
}

// Text for standard output or error. A program started from a script with its output
// redirected has them; one started from a console window has that console, which it
// attaches to; one started from Explorer has neither, and then text that reports a
// failure is shown in a message box, while a notice is dropped.
void Print(FILE* stream, DWORD handle, const std::string& text, bool failure) {
  const HANDLE target = GetStdHandle(handle);
  bool usable = target != nullptr && target != INVALID_HANDLE_VALUE;
  if (!usable)
    usable = AttachConsole(ATTACH_PARENT_PROCESS) && std::freopen("CONOUT$", "w", stream) != nullptr;
  if (usable) {
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
  } else if (failure) {
    MessageBoxW(nullptr, zentaline::platform::WideFromBytes(text).c_str(),
                zentaline::platform::ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
  }
}

// Hands `request` to the running controller and says what came of it.
int HandOver(const std::string& key, const Request& request, const std::string& settingsPath,
             bool claimedElsewhere) {
  const HandOverReport report = ReportDelivery(
      request, SendInstanceRequest(key, EncodeRequest(request), claimedElsewhere), settingsPath);
  if (!report.message.empty())
    Print(stderr, STD_ERROR_HANDLE, report.message + "\n", report.exitCode != 0);
  return report.exitCode;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  zentaline::platform::SetApplicationTitle(L"Zentaline Controller");
  const zentaline::SettingsChoice settings = zentaline::CurrentSettingsFile();
  const std::string& iniPath = settings.path;
  const std::vector<std::string> words = Words();
  if (!words.empty()) zentaline::platform::SetProgramName(words[0]);
  const std::string& program = zentaline::platform::ProgramName();
  const CommandLine line = zentaline::controller::ParseCommandLine(
      std::vector<std::string>(words.begin() + (words.empty() ? 0 : 1), words.end()));
  // The settings file's controller in this session (the session is the names' namespace).
  const std::string key = zentaline::controller::InstanceKey(
      zentaline::platform::CanonicalSettingsPath(iniPath), "");
  switch (line.action) {
    case CommandLine::Help:
      Print(stdout, STD_OUTPUT_HANDLE, zentaline::controller::UsageText(program, settings), false);
      return 0;
    case CommandLine::Version:
      Print(stdout, STD_OUTPUT_HANDLE, "zentaline " ZENTALINE_VERSION "\n", false);
      return 0;
    case CommandLine::Invalid:
      Print(stderr, STD_ERROR_HANDLE,
            program + ": " + line.error + "\n\n" + zentaline::controller::UsageText(program, settings),
            true);
      return zentaline::controller::kUsageExitCode;
    case CommandLine::Quit:
    case CommandLine::About:
    case CommandLine::Settings: {
      return HandOver(key, zentaline::controller::SteeringRequest(line), iniPath, false);
    }
    case CommandLine::Run:
      break;
  }

  zentaline::controller::TFM_Main* served = nullptr;
  zentaline::platform::InstanceClaim claim = zentaline::platform::ClaimInstance(
      key, zentaline::controller::kMaxRequestBytes,
      static_cast<int>(zentaline::controller::Answer::Refused), [&served](std::string_view request) {
        return served != nullptr ? served->HandleInstanceRequest(request)
                                 : static_cast<int>(zentaline::controller::Answer::Refused);
      });
  if (claim.outcome == zentaline::platform::InstanceClaim::AnotherRuns)
    return HandOver(key, Request{Request::Start}, iniPath, true);
  if (claim.outcome == zentaline::platform::InstanceClaim::Unavailable)
    Print(stderr, STD_ERROR_HANDLE,
          program + ": " + claim.problem +
              "; this controller cannot be found by later starts or steered from the command line\n",
          false);
  try {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // Every caption window started from here uses the same settings file.
    SetEnvironmentVariableW(L"ZENTALINE_INI", zentaline::platform::WideFromBytes(iniPath).c_str());
    // The tray outlives the form, which still uses it while it is destroyed.
    zentaline::controller::Win32Tray tray;
    zentaline::controller::TFM_Main main(iniPath, tray);
    served = &main;
    if (claim.server) main.ServeInstance(std::move(claim.server));
    main.FormCreate();
    RunLoop(tray);
    served = nullptr;
  } catch (...) {
    served = nullptr;
    zentaline::platform::ShowCurrentException();
  }
  return 0;
}
