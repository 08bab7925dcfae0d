#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ini_file.h"
#include "processinfo.h"
#include "processlist.h"

namespace zentaline::controller {

// The start-up of the caption windows and the order of the tray menu, kept apart from
// the widgets so that both can be checked without a display.

// Starts window numbers 0 .. childcount-1 in increasing order, each as the command
// `exename` + " " + number read from [SYSTEM], and adds every started record to `list`.
// A start that fails is skipped silently; an `exename` of blanks alone starts nothing,
// and no more than settings::sys::kMaxChildCount windows are started. Returns the
// started window numbers in order.
using StartFunction = std::function<int(TProcessInfo&)>;
std::vector<int> LaunchChildren(const IniFile& iniFile, TProcessList& list,
                                const StartFunction& start = StartChild);

// "ウィンドウ(&" + i + ")の設定": the access key is the number's first digit.
std::string EnvMenuCaption(int windowNumber);

struct MenuItem {
  enum Kind { Env, Separator, About, Exit };
  Kind kind;
  std::string caption;  // empty for a separator
  int tag = -1;         // the window number of an Env entry
};

// The tray menu top to bottom: one entry per started window, the highest number first
// (each new entry goes in at the top), separator, about, separator, exit.
std::vector<MenuItem> MainMenuLayout(const std::vector<int>& startedWindows);

}  // namespace zentaline::controller
