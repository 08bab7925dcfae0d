#include "command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_name.h"
#include "test_support.h"

using namespace zentaline::controller;

TEST(command_line, takes_one_option_and_refuses_the_rest) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Action action;
    int window;
    std::string error;
  };
  const Case cases[] = {
      {{}, CommandLine::Run, -1, ""},
      {{"--help"}, CommandLine::Help, -1, ""},
      {{"-h"}, CommandLine::Help, -1, ""},
      {{"--version"}, CommandLine::Version, -1, ""},
      {{"-V"}, CommandLine::Version, -1, ""},
      {{"--quit"}, CommandLine::Quit, -1, ""},
      {{"--about"}, CommandLine::About, -1, ""},
      {{"--settings", "0"}, CommandLine::Settings, 0, ""},
      {{"--settings=17"}, CommandLine::Settings, 17, ""},
      {{"--settings", "999"}, CommandLine::Settings, 999, ""},
      {{"--bogus"}, CommandLine::Invalid, -1, "unknown option '--bogus'"},
      {{"-settings", "1"}, CommandLine::Invalid, -1, "unknown option '-settings'"},
      // The controller takes no bare word; a window number belongs to --settings.
      {{"0"}, CommandLine::Invalid, -1, "unknown option '0'"},
      {{"--settings"}, CommandLine::Invalid, -1, "--settings needs a window number"},
      {{"--settings", "-1"}, CommandLine::Invalid, -1, "'-1' is not a window number"},
      {{"--settings", "1000"}, CommandLine::Invalid, -1, "'1000' is not a window number"},
      {{"--settings="}, CommandLine::Invalid, -1, "'' is not a window number"},
      {{"--settings", "2", "3"}, CommandLine::Invalid, -1, "unexpected argument '3'"},
      {{"--quit", "--about"}, CommandLine::Invalid, -1, "unexpected argument '--about'"},
      {{"--help", "x"}, CommandLine::Invalid, -1, "unexpected argument 'x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.window, c.window);
    EXPECT_EQ(line.error, c.error);
  }
}

// The help names the settings file, and why it cannot be read where it cannot; a file
// still to be made (missing) or one without windows reads as it stands.
TEST(command_line, usage_says_when_the_settings_file_cannot_be_read) {
  const zentaline::test::TempDir dir;
  const std::string directory = dir.File("d");
  std::filesystem::create_directory(directory);
  struct Case {
    std::string path;
    std::string line;
  } cases[] = {
      {directory, "Settings file: " + directory + " (cannot be read: it is a directory)\n"},
      {dir.Write("empty.ini", ""), "Settings file: " + dir.File("empty.ini") +
                                       " (cannot be read: it is empty)\n"},
      {dir.File("missing.ini"), "Settings file: " + dir.File("missing.ini") + "\n"},
      {dir.Write("z.ini", "[SYSTEM]\n"), "Settings file: " + dir.File("z.ini") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string usage =
        UsageText("zentaline", {c.path, zentaline::SettingsPlace::Environment});
    EXPECT_NE(usage.find(c.line), std::string::npos) << usage;
  }
}

TEST(command_line, usage_names_the_program_and_says_how_the_file_was_chosen) {
  struct Case {
    zentaline::SettingsPlace place;
    std::string ending;
  };
  const Case cases[] = {
      {zentaline::SettingsPlace::Environment,
       "Settings file: /s/z.ini\n(the one the environment variable ZENTALINE_INI names)\n"},
      {zentaline::SettingsPlace::BesidePrograms,
       "Settings file: /s/z.ini\n(the one beside the programs; set ZENTALINE_INI to a file's "
       "path to use\nthat file instead)\n"},
      {zentaline::SettingsPlace::PerUser,
       "Settings file: /s/z.ini\n(your own; set ZENTALINE_INI to a file's path to use that file "
       "instead)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.place));
    const std::string usage = UsageText("zentaline", {"/s/z.ini", c.place});
    EXPECT_TRUE(usage.starts_with("Usage: zentaline [")) << usage;
    EXPECT_TRUE(usage.ends_with(c.ending)) << usage;
  }
}

TEST(command_line, the_program_speaks_by_the_base_name_it_was_started_by) {
  struct Case {
    std::string argv0;
    std::string name;
  };
  const Case cases[] = {
      {"zentaline", "zentaline"},
      {"/usr/bin/zentaline", "zentaline"},
      {"./build/bin/controller", "controller"},
      {"C:\\Zentaline\\controller.exe", "controller"},
      {"C:/Zentaline/CONTROLLER.EXE", "CONTROLLER"},
      // Only a final ".exe" is the Windows suffix, and it alone is no name.
      {"zentaline.exe.old", "zentaline.exe.old"},
      {".exe", ".exe"},
      {"/usr/bin/", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    EXPECT_EQ(zentaline::platform::ProgramBaseName(c.argv0), c.name);
  }
}
