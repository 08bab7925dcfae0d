// WORKAROUND: GCC 12 with the sanitizers reports members inside std::regex as maybe used
// uninitialized (a false positive in the standard library's own code).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The installed default configuration and the user documentation against the keys that
// the programs read: every key is set in the default file under its comment, the comments
// change nothing that is read, and the man page and the README describe every key.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ini_file.h"
#include "settings.h"
#include "test_support.h"


namespace zentaline {
namespace {

using test::ReadBytes;
using test::TempDir;

struct Key {
  std::string section;  // SYSTEM or WINDOW0
  std::string name;
};

// Every key that settings.h defines, in its order, with the section of the default file
// that holds it: so a key added there is looked for here without a list to keep.
std::vector<Key> KeysOfSettingsHeader() {
  std::istringstream header(ReadBytes(ZENTALINE_SOURCE_DIR "/src/shared/settings.h"));
  const std::regex keyLine(R"re(inline constexpr (Int|Text|Color|Geometry)Key \w+\{"(\w+)")re");
  std::vector<Key> keys;
  std::string section;
  for (std::string line; std::getline(header, line);) {
    if (line.starts_with("namespace sys {")) section = "SYSTEM";
    if (line.starts_with("namespace window {")) section = "WINDOW0";
    std::smatch match;
    if (std::regex_search(line, match, keyLine)) keys.push_back({section, match[2]});
  }
  return keys;
}

std::string WithoutComments(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t") != std::string::npos &&
        line[line.find_first_not_of(" \t")] == ';')
      continue;
    out += line + "\n";
  }
  return out;
}

const std::string kDefaultIni = ZENTALINE_SOURCE_DIR "/packaging/zentaline.ini";

TEST(default_settings, names_every_key_of_the_programs) {
  const std::vector<Key> keys = KeysOfSettingsHeader();
  ASSERT_FALSE(keys.empty()) << "no keys found in settings.h";
  EXPECT_EQ(keys.front().name, settings::sys::readinterval.name);
  EXPECT_EQ(keys.back().name, settings::window::height.name);
  EXPECT_EQ(keys.back().section, "WINDOW0");

  const IniFile ini(kDefaultIni);
  const std::string manPage = ReadBytes(ZENTALINE_SOURCE_DIR "/packaging/zentaline.1");
  const std::string readme = ReadBytes(ZENTALINE_SOURCE_DIR "/README.md");
  for (const Key& key : keys) {
    SCOPED_TRACE(key.section + "." + key.name);
    EXPECT_NE(ini.ReadString(key.section, key.name, "<missing>"), "<missing>");
    EXPECT_NE(manPage.find("\n.B " + key.name + "\n"), std::string::npos)
        << "no paragraph of its own in the man page";
    EXPECT_NE(readme.find("`" + key.name + "`"), std::string::npos);
  }
}

TEST(default_settings, holds_only_comments_headers_and_known_keys) {
  const std::vector<Key> keys = KeysOfSettingsHeader();
  std::istringstream lines(WithoutComments(ReadBytes(kDefaultIni)));
  std::string section;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    SCOPED_TRACE(line);
    if (line.front() == '[') {
      section = line.substr(1, line.find(']') - 1);
      EXPECT_TRUE(section == "SYSTEM" || section == "WINDOW0");
      continue;
    }
    const std::size_t eq = line.find('=');
    ASSERT_NE(eq, std::string::npos) << "neither a comment nor an entry";
    const std::string name = line.substr(0, eq);
    bool known = false;
    for (const Key& key : keys) known = known || (key.section == section && key.name == name);
    EXPECT_TRUE(known) << "no such key in [" << section << "]";
  }
}

TEST(default_settings, reads_the_same_without_its_comments) {
  TempDir dir;
  const IniFile documented(kDefaultIni);
  const IniFile bare(dir.Write("zentaline.ini", WithoutComments(ReadBytes(kDefaultIni))));
  for (const Key& key : KeysOfSettingsHeader()) {
    SCOPED_TRACE(key.section + "." + key.name);
    EXPECT_EQ(documented.ReadString(key.section, key.name, "<missing>"),
              bare.ReadString(key.section, key.name, "<missing>"));
  }
}

}  // namespace
}  // namespace zentaline
