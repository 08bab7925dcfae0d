#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings_path.h"
#include "test_support.h"

namespace zentaline {
namespace {

using test::ListDir;
using test::TempDir;

TEST(settings_path, chooses_the_override_the_portable_copy_or_the_per_user_file) {
  TempDir dir;
  const std::string portable = dir.path() + "/portable";
  const std::string installed = dir.path() + "/usr/lib/zentaline";
  std::filesystem::create_directories(portable);
  std::filesystem::create_directories(installed);
  std::filesystem::create_directories(dir.path() + "/usr/share/zentaline");
  dir.Write("usr/share/zentaline/zentaline.ini", "[SYSTEM]\n");

  struct Case {
    const char* what;
    SettingsInputs inputs;
    bool writable;
    std::string path;
    SettingsPlace place;
  };
  const std::vector<Case> cases = {
      {"override wins", {installed, "/x/my.ini", "/cfg", "/home/u"}, false, "/x/my.ini",
       SettingsPlace::Environment},
      {"writable portable copy", {portable, "", "/cfg", "/home/u"}, true,
       portable + "/zentaline.ini", SettingsPlace::BesidePrograms},
      {"read-only copy", {portable, "", "/cfg", "/home/u"}, false,
       "/cfg/zentaline/zentaline.ini", SettingsPlace::PerUser},
      {"installed copy, even when writable (root)", {installed, "", "", "/root"}, true,
       "/root/.config/zentaline/zentaline.ini", SettingsPlace::PerUser},
      {"relative XDG_CONFIG_HOME is ignored", {installed, "", "cfg", "/home/u/"}, false,
       "/home/u/.config/zentaline/zentaline.ini", SettingsPlace::PerUser},
  };
  for (const Case& c : cases) {
    const SettingsChoice choice = ChooseSettingsFile(c.inputs, [&](const std::string& d) {
      EXPECT_EQ(d, c.inputs.programDir) << c.what;
      return c.writable;
    });
    EXPECT_EQ(choice.path, c.path) << c.what;
    EXPECT_EQ(choice.place, c.place) << c.what;
  }
}

TEST(settings_path, installed_defaults_are_in_share_beside_lib) {
  EXPECT_EQ(InstalledDefaultsPath("/usr/lib/zentaline"), "/usr/share/zentaline/zentaline.ini");
  EXPECT_EQ(InstalledDefaultsPath("/opt/z/lib/zentaline/"), "/opt/z/share/zentaline/zentaline.ini");
}

TEST(settings_path, first_start_copies_the_defaults_and_keeps_an_existing_file) {
  TempDir dir;
  const std::string defaults = dir.Write("defaults.ini", "[SYSTEM]\r\nchildcount=1\r\n");
  const std::string path = dir.path() + "/home/.config/zentaline/zentaline.ini";

  EXPECT_EQ(CreatePerUserFile(path, defaults), "");
  EXPECT_EQ(test::ReadBytes(path), "[SYSTEM]\r\nchildcount=1\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() + "/home/.config").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ListDir(dir.path() + "/home/.config/zentaline"),
            (std::vector<std::string>{"zentaline.ini"}));

  // The user's own settings are never replaced.
  test::WriteBytes(path, "[SYSTEM]\nchildcount=3\n");
  EXPECT_EQ(CreatePerUserFile(path, defaults), "");
  EXPECT_EQ(test::ReadBytes(path), "[SYSTEM]\nchildcount=3\n");
}

TEST(settings_path, first_start_without_defaults_or_with_a_blocked_directory) {
  TempDir dir;
  // No default configuration: nothing is made.
  EXPECT_EQ(CreatePerUserFile(dir.path() + "/a/zentaline.ini", dir.path() + "/none.ini"), "");
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/a"));

  // A file where the directory should be: the error names it, nothing is left behind.
  const std::string defaults = dir.Write("defaults.ini", "[SYSTEM]\n");
  dir.Write("config", "not a directory");
  const std::string error = CreatePerUserFile(dir.path() + "/config/zentaline/zentaline.ini", defaults);
  EXPECT_NE(error.find(dir.path() + "/config"), std::string::npos) << error;
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"config", "defaults.ini"}));
}

}  // namespace
}  // namespace zentaline
