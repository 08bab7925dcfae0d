#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings_path.h"

namespace zentaline::controller {

// The controller's command line, the same on every system. It knows no process and no
// channel: it turns the arguments into one action and gives the usage text.
//
//   zentaline                 run: start the caption windows, or hand the start to the
//                             controller that already serves the settings file
//   zentaline --settings N    ask the running controller to open window N's settings
//   zentaline --about         ask it to show the about box
//   zentaline --quit          ask it to close every caption window and end
//   zentaline --help | -h     the usage;  zentaline --version | -V   the version
struct CommandLine {
  enum Action { Run, Help, Version, Quit, About, Settings, Invalid };
  Action action = Run;
  int window = -1;    // Settings: the window number
  std::string error;  // Invalid: what is wrong, one line without the program's name
};

// `arguments` without the program's own name. A window number is decimal digits of a
// number below settings::sys::kMaxChildCount, given as `--settings N` or `--settings=N`.
// Only one option is taken; anything else is Invalid.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage of the program started as `program`, naming the settings file in use, saying
// how it was chosen, and why it cannot be read where it cannot.
std::string UsageText(std::string_view program, const SettingsChoice& settings);

// The exit code of a command line that is not understood.
inline constexpr int kUsageExitCode = 2;

}  // namespace zentaline::controller
