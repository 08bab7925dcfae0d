#pragma once

#include <functional>
#include <string>

namespace zentaline {

// Where the programs keep zentaline.ini.
//
// 1. $ZENTALINE_INI when it is set and not empty (the controller sets it for the caption
//    windows it starts, so that all of them use the file it chose).
// 2. Beside the executables, when their directory is writable by the user and is not an
//    installed copy: an unpacked, portable copy keeps its settings with it.
// 3. Otherwise per user: $XDG_CONFIG_HOME/zentaline/zentaline.ini, with ~/.config when
//    XDG_CONFIG_HOME is unset or not absolute.
//
// A copy is installed when <dir>/../../share/zentaline/zentaline.ini (the default
// configuration of `prefix/lib/zentaline/controller`) exists; its directory belongs to the
// system even for root.

enum class SettingsPlace { Environment, BesidePrograms, PerUser };

struct SettingsInputs {
  std::string programDir;     // directory of the running executable
  std::string environmentIni; // $ZENTALINE_INI
  std::string xdgConfigHome;  // $XDG_CONFIG_HOME
  std::string home;           // $HOME, or the user's home directory from the password file
};

struct SettingsChoice {
  std::string path;
  SettingsPlace place;
};

// The default configuration shipped with an installed copy whose programs are in
// `programDir`: programDir/../../share/zentaline/zentaline.ini (it need not exist).
std::string InstalledDefaultsPath(const std::string& programDir);

using WritableDirectory = std::function<bool(const std::string& dir)>;

// The choice described above; `writable` tells whether the user may create files in a
// directory.
SettingsChoice ChooseSettingsFile(const SettingsInputs& inputs, const WritableDirectory& writable);

// The inputs of this process: its executable's directory and environment.
SettingsInputs CurrentSettingsInputs();

// ChooseSettingsFile for this process, judging directories with access(2). On Windows
// the file is the one beside the programs (zentaline.ini in the executable's directory)
// unless $ZENTALINE_INI names another.
SettingsChoice CurrentSettingsFile();

// For a per-user file that does not exist yet: creates its directory (mode 0700 for
// directories made here) and a copy of `defaultsPath` there. A file that appears
// meanwhile is kept. Returns an empty string on success or when there is nothing to do
// (the file exists, or there is no default configuration), else what went wrong.
std::string CreatePerUserFile(const std::string& path, const std::string& defaultsPath);

}  // namespace zentaline
