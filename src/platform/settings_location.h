#pragma once

#include <string>

// What choosing the settings file asks of the system.
namespace zentaline::platform {

// The directory of the running executable.
std::string ProgramDirectory();
// The variable's value; empty when it is not set.
std::string EnvironmentVariable(const char* name);
// $HOME, else the user's home directory from the password file.
std::string HomeDirectory();
// Whether the user may create files in `dir`.
bool IsWritableDirectory(const std::string& dir);
// True where the settings file is always the one beside the programs (unless
// ZENTALINE_INI names another): a Windows installation is a folder of its own.
bool SettingsBesideProgramsOnly();

// For a per-user file that does not exist yet: creates its directory (mode 0700 for
// directories made here) and a copy of `defaultsPath` there. A file that appears
// meanwhile is kept. Returns an empty string on success or when there is nothing to do
// (the file exists, or there is no default configuration), else what went wrong.
std::string CreatePerUserFile(const std::string& path, const std::string& defaultsPath);

// The path that names a settings file however it is reached (the controller's claim, the
// control message's key): absolute, with symbolic links, "." and ".." resolved as far as
// the path exists (and on Windows, in one case).
std::string CanonicalSettingsPath(const std::string& path);

}  // namespace zentaline::platform
