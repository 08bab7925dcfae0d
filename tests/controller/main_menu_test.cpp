#include "main_menu.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>

#include "child_fixture.h"
#include "settings.h"

using namespace zentaline::controller;
using main_menu = ChildFixture;

namespace {

std::vector<std::string> Captions(const std::vector<MenuItem>& items) {
  std::vector<std::string> captions;
  for (const MenuItem& item : items)
    captions.push_back(item.kind == MenuItem::Separator ? "-" : item.caption);
  return captions;
}

}  // namespace

TEST_F(main_menu, three_windows_start_with_their_numbers_and_list_highest_first) {
  const std::string ini = m_dir + "/zentaline.ini";
  std::ofstream(ini) << "[SYSTEM]\nchildcount=3\nexename=" << ChildCommand() << "\n";
  TProcessList list;
  const std::vector<int> started = LaunchChildren(zentaline::IniFile(ini), list);

  EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(list.Entries().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const pid_t pid = list.Entries()[i].second->ProcessInfo().dwProcessId;
    EXPECT_EQ(WaitForReport(pid).args, std::vector<std::string>{std::to_string(i)});
  }
  const std::vector<MenuItem> menu = MainMenuLayout(started);
  EXPECT_EQ(Captions(menu),
            (std::vector<std::string>{"ウィンドウ(&2)の設定", "ウィンドウ(&1)の設定",
                                      "ウィンドウ(&0)の設定", "-", "バージョン情報(&A)", "-",
                                      "終了(&X)"}));
  EXPECT_EQ(menu[0].tag, 2);
  EXPECT_EQ(menu[2].tag, 0);
}

TEST_F(main_menu, failed_starts_get_no_entry_and_the_loop_goes_on) {
  struct Case {
    std::string name;
    std::string system;     // the [SYSTEM] section's lines, or none for no file
    std::set<int> failing;  // window numbers whose start fails
    std::vector<int> started;
    std::vector<std::string> commandLines;  // what the loop tried to start
  };
  const Case cases[] = {
      {"first of two fails", "childcount=2\nexename=draw\n", {0}, {1}, {"draw 0", "draw 1"}},
      {"all fail", "childcount=2\nexename=draw\n", {0, 1}, {}, {"draw 0", "draw 1"}},
      // The command line would be the number alone, which could name a program on PATH.
      {"no exename", "childcount=1\n", {}, {}, {}},
      {"exename of blanks", "childcount=2\nexename=\" \t \"\n", {}, {}, {}},
      {"no settings file", "", {}, {}, {}},
      {"negative count", "childcount=-2\nexename=draw\n", {}, {}, {}},
      {"malformed count", "childcount=3x\nexename=draw\n", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ini = m_dir + "/zentaline.ini";
    std::remove(ini.c_str());
    if (!c.system.empty()) std::ofstream(ini) << "[SYSTEM]\n" << c.system;
    std::vector<std::string> tried;
    int window = 0;
    auto start = [&](TProcessInfo& record) {
      tried.push_back(record.CommandLine());
      return c.failing.count(window++) ? ENOENT : 0;
    };
    TProcessList list;
    const std::vector<int> started = LaunchChildren(zentaline::IniFile(ini), list, start);
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(tried, c.commandLines);
    EXPECT_EQ(list.Entries().size(), c.started.size());
    const std::vector<MenuItem> menu = MainMenuLayout(started);
    ASSERT_EQ(menu.size(), c.started.size() + 4);
    for (std::size_t i = 0; i < c.started.size(); ++i)
      EXPECT_EQ(menu[i].caption, EnvMenuCaption(c.started[c.started.size() - 1 - i]));
  }
}

TEST_F(main_menu, no_more_windows_than_the_bound_are_started) {
  const std::string ini = m_dir + "/zentaline.ini";
  std::ofstream(ini) << "[SYSTEM]\nchildcount=2147483647\nexename=draw\n";
  int tried = 0;
  TProcessList list;
  const std::vector<int> started =
      LaunchChildren(zentaline::IniFile(ini), list, [&](TProcessInfo&) { return ++tried, 0; });
  EXPECT_EQ(tried, zentaline::settings::sys::kMaxChildCount);
  ASSERT_EQ(started.size(), static_cast<std::size_t>(zentaline::settings::sys::kMaxChildCount));
  EXPECT_EQ(started.back(), zentaline::settings::sys::kMaxChildCount - 1);
}

TEST_F(main_menu, a_command_line_over_259_bytes_is_a_failed_start) {
  const std::string ini = m_dir + "/zentaline.ini";
  std::ofstream(ini) << "[SYSTEM]\nchildcount=1\nexename=" << ChildCommand() << " "
                     << std::string(300, 'x') << "\n";
  TProcessList list;
  EXPECT_TRUE(LaunchChildren(zentaline::IniFile(ini), list).empty());
  EXPECT_TRUE(list.Entries().empty());
}
