#include "command_line.h"

#include "ini_file.h"
#include "instance_request.h"
#include "settings.h"

namespace zentaline::controller {
namespace {

CommandLine Invalid(std::string error) {
  CommandLine line;
  line.action = CommandLine::Invalid;
  line.error = std::move(error);
  return line;
}

// " (cannot be read: <why>)" for a settings file that gives no windows because it cannot
// be read, else nothing.
std::string UnreadableNote(std::string_view settingsPath) {
  const std::string_view note =
      settings::FileStateNote(settings::CheckSettingsFile(IniFile(std::string(settingsPath))));
  return note.empty() ? std::string() : " (cannot be read: " + std::string(note) + ")";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  const std::string& option = arguments[0];
  CommandLine line;
  std::size_t used = 1;
  if (option == "--help" || option == "-h") {
    line.action = CommandLine::Help;
  } else if (option == "--version" || option == "-V") {
    line.action = CommandLine::Version;
  } else if (option == "--quit") {
    line.action = CommandLine::Quit;
  } else if (option == "--about") {
    line.action = CommandLine::About;
  } else if (option == "--settings" || option.starts_with("--settings=")) {
    std::string number;
    if (option == "--settings") {
      if (arguments.size() < 2) return Invalid("--settings needs a window number");
      number = arguments[1];
      used = 2;
    } else {
      number = option.substr(std::string_view("--settings=").size());
    }
    const std::optional<int> window = ParseWindowNumber(number);
    if (!window) return Invalid("'" + number + "' is not a window number");
    line.action = CommandLine::Settings;
    line.window = *window;
  } else {
    return Invalid("unknown option '" + option + "'");
  }
  if (arguments.size() > used) return Invalid("unexpected argument '" + arguments[used] + "'");
  return line;
}

std::string UsageText(std::string_view program, const SettingsChoice& settings) {
  std::string chosen;
  switch (settings.place) {
    case SettingsPlace::Environment:
      chosen = "(the one the environment variable ZENTALINE_INI names)\n";
      break;
    case SettingsPlace::BesidePrograms:
      chosen = "(the one beside the programs; set ZENTALINE_INI to a file's path to use\n"
               "that file instead)\n";
      break;
    case SettingsPlace::PerUser:
      chosen = "(your own; set ZENTALINE_INI to a file's path to use that file instead)\n";
      break;
  }
  return "Usage: " + std::string(program) +
         " [--settings N | --about | --quit | --help | --version]\n"
         "\n"
         "Shows scrolling caption windows on the desktop and an icon in the notification area.\n"
         "The icon's menu opens the settings of each window, the about box and the exit.\n"
         "One controller serves a settings file on a desktop: started again, it hands over\n"
         "to the running one and starts nothing. The options steer the running controller:\n"
         "\n"
         "  --settings N  open the settings of window N\n"
         "  --about       show the about box\n"
         "  --quit        close every caption window and end\n"
         "  -h, --help    print this text and exit\n"
         "  -V, --version print the version and exit\n"
         "\n"
         "Settings file: " +
         settings.path + UnreadableNote(settings.path) + "\n" + chosen;
}

}  // namespace zentaline::controller
