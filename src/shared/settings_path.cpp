#include "settings_path.h"

#include <filesystem>
#include <system_error>

#include "settings_location.h"

namespace zentaline {
namespace {

namespace fs = std::filesystem;

std::string Join(const std::string& dir, const std::string& name) {
  return (fs::path(dir) / name).lexically_normal().string();
}

bool IsRegularFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::string InstalledDefaultsPath(const std::string& programDir) {
  return Join(programDir, "../../share/zentaline/zentaline.ini");
}

SettingsChoice ChooseSettingsFile(const SettingsInputs& inputs, const WritableDirectory& writable) {
  if (!inputs.environmentIni.empty()) return {inputs.environmentIni, SettingsPlace::Environment};
  const bool installed = IsRegularFile(InstalledDefaultsPath(inputs.programDir));
  if (!installed && writable(inputs.programDir))
    return {Join(inputs.programDir, "zentaline.ini"), SettingsPlace::BesidePrograms};
  // Relative values of XDG_CONFIG_HOME are invalid and ignored.
  const std::string config = !inputs.xdgConfigHome.empty() && inputs.xdgConfigHome[0] == '/'
                                 ? inputs.xdgConfigHome
                                 : Join(inputs.home, ".config");
  return {Join(config, "zentaline/zentaline.ini"), SettingsPlace::PerUser};
}

SettingsInputs CurrentSettingsInputs() {
  return {platform::ProgramDirectory(), platform::EnvironmentVariable("ZENTALINE_INI"),
          platform::EnvironmentVariable("XDG_CONFIG_HOME"), platform::HomeDirectory()};
}

SettingsChoice CurrentSettingsFile() {
  const SettingsInputs inputs = CurrentSettingsInputs();
  if (platform::SettingsBesideProgramsOnly() && inputs.environmentIni.empty()) {
    return {Join(inputs.programDir, "zentaline.ini"), SettingsPlace::BesidePrograms};
  }
  return ChooseSettingsFile(inputs, platform::IsWritableDirectory);
}

std::string CreatePerUserFile(const std::string& path, const std::string& defaultsPath) {
  return platform::CreatePerUserFile(path, defaultsPath);
}

}  // namespace zentaline
