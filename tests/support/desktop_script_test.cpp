// scripts/desktop, which every desktop test, demo and benchmark runs in: it must bring up a
// complete desktop on a display of its own and leave no process behind, however it ends.
#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zentaline::test {
namespace {

const std::string kScript = std::string(ZENTALINE_SOURCE_DIR) + "/scripts/desktop";

// Every process of ours started with ZENTALINE_SUPPORT_MARK=mark, whatever its name: the
// script passes its environment on to all it starts.
std::vector<ProcessInfo> Marked(const std::string& mark) {
  std::vector<ProcessInfo> found;
  for (ProcessInfo& p : ListProcesses())
    if (ProcessEnv(p.pid, "ZENTALINE_SUPPORT_MARK") == mark) found.push_back(std::move(p));
  return found;
}

std::string Names(const std::vector<ProcessInfo>& processes) {
  std::string names;
  for (const ProcessInfo& p : processes) names += p.name + "(" + std::to_string(p.pid) + ") ";
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Those of `pids` (a blank-separated list) that are still live processes.
std::string StillRunning(const std::string& pids) {
  std::set<pid_t> live;
  for (const ProcessInfo& p : ListProcesses()) live.insert(p.pid);
  std::string running;
  std::istringstream in(pids);
  for (pid_t pid = 0; in >> pid;) {
    if (live.count(pid) != 0) running += std::to_string(pid) + " ";
  }
  return running;
}

RunOptions Options(const TempDir& mark) {
  return {.env = {"ZENTALINE_SUPPORT_MARK=" + mark.path(),
                  "ZENTALINE_TOOL_DIR=" + tool("")},
          .timeout = 60s};
}

// What the command sees, one fact per line.
const char kReport[] =
    "echo \"$DISPLAY\"\n"
    "echo \"$ZENTALINE_DESKTOP_PIDS\"\n"
    "\"$ZENTALINE_TOOL_DIR/x_selection\" _NET_SYSTEM_TRAY_S0 _NET_WM_CM_S0\n"
    "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' && echo window manager\n"
    "xrdb -query | grep Xft.dpi\n"
    "echo \"$QT_QPA_PLATFORM\"\n"
    // The root grid, as the screen shows it (through the compositor, when one runs): three
    // of the four top left pixels are line pixels. A compositor paints a moment after it
    // took its selection.
    "for i in $(seq 100); do\n"
    "  n=$(import -window root -crop 2x2+0+0 -depth 8 txt:- | grep -c '#2040C0')\n"
    "  [ \"$n\" = 3 ] && break; sleep 0.05\n"
    "done\n"
    "echo grid $n\n"
    "exit 7\n";

TEST(desktop_script, runs_side_by_side_on_complete_desktops_and_leaves_nothing) {
  struct Case {
    bool compositor;
    int pids;
    std::string cm;
  };
  const Case cases[] = {{true, 4, "_NET_WM_CM_S0 0x"}, {false, 3, "_NET_WM_CM_S0 none"},
                        {true, 4, "_NET_WM_CM_S0 0x"}, {false, 3, "_NET_WM_CM_S0 none"}};
  TempDir mark;
  std::vector<Child> runs;
  for (const Case& c : cases) {
    std::vector<std::string> argv{kScript, "--run"};
    if (c.compositor) argv.push_back("--compositor");
    for (const char* a : {"sh", "-c", kReport}) argv.push_back(a);
    runs.push_back(Child::Start(argv, Options(mark)));
  }

  std::set<std::string> displays;
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("desktop " + std::to_string(i));
    const std::optional<ExitStatus> status = runs[i].Wait(60s);
    ASSERT_TRUE(status) << runs[i].Errors();
    EXPECT_EQ(status->exitCode, 7) << runs[i].Errors();
    const std::vector<std::string> lines = Lines(runs[i].Output());
    ASSERT_EQ(lines.size(), 8u) << runs[i].Output() << runs[i].Errors();
    EXPECT_TRUE(lines[0].starts_with(":")) << lines[0];
    displays.insert(lines[0]);
    std::istringstream pids(lines[1]);
    EXPECT_EQ(std::distance(std::istream_iterator<std::string>(pids),
                            std::istream_iterator<std::string>()),
              cases[i].pids);
    EXPECT_TRUE(lines[2].starts_with("_NET_SYSTEM_TRAY_S0 0x")) << lines[2];
    EXPECT_TRUE(lines[3].starts_with(cases[i].cm)) << lines[3];
    EXPECT_EQ(lines[4], "window manager");
    EXPECT_EQ(lines[5], "Xft.dpi:\t96");
    EXPECT_EQ(lines[6], "xcb");
    EXPECT_EQ(lines[7], "grid 3");
    // Its display number may already serve another desktop started meanwhile (tests run
    // side by side), so what must be gone are this desktop's own processes, its X server
    // among them.
    EXPECT_EQ(StillRunning(lines[1]), "") << "processes of " << lines[0] << " run on";
  }
  EXPECT_EQ(displays.size(), runs.size()) << "two desktops shared a display";
  const std::vector<ProcessInfo> left = Marked(mark.path());
  EXPECT_TRUE(left.empty()) << Names(left);
}

TEST(desktop_script, ends_the_command_and_the_desktop_when_it_is_signalled) {
  struct Case {
    int signal;
    ExitStatus expected;
  };
  const Case cases[] = {
      {SIGTERM, {.exitCode = 128 + SIGTERM}},
      {SIGINT, {.exitCode = 128 + SIGINT}},
      {SIGHUP, {.exitCode = 128 + SIGHUP}},
      // Nothing can run in the script then; what it started must still end.
      {SIGKILL, {.exitCode = -1, .signal = SIGKILL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    TempDir mark;
    Child run = Child::Start({kScript, "--run", "sh", "-c", "echo up; exec sleep 60"},
                             Options(mark));
    ASSERT_TRUE(WaitUntil([&] { return run.Output() == "up\n"; }, 20s)) << run.Errors();
    EXPECT_GE(Marked(mark.path()).size(), 4u) << Names(Marked(mark.path()));
    run.Signal(c.signal);
    const std::optional<ExitStatus> status = run.Wait(20s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->exitCode, c.expected.exitCode);
    EXPECT_EQ(status->signal, c.expected.signal);
    EXPECT_TRUE(WaitUntil([&] { return Marked(mark.path()).empty(); }))
        << Names(Marked(mark.path()));
  }
}

TEST(desktop_script, starts_in_the_background_and_stops_on_request) {
  TempDir mark;
  const RunResult start = zentaline::test::Run({kScript, "--start"}, Options(mark));
  ASSERT_EQ(start.exitCode, 0) << start.err;
  const std::vector<std::string> lines = Lines(start.out);
  ASSERT_EQ(lines.size(), 2u) << start.out;
  ASSERT_TRUE(lines[0].starts_with("DISPLAY=:")) << lines[0];
  const std::string display = lines[0].substr(8);
  EXPECT_NE(lines[1].find("--stop " + display), std::string::npos) << lines[1];

  EXPECT_EQ(zentaline::test::Run({"xdpyinfo"}, {.env = {"DISPLAY=" + display}}).exitCode, 0);
  EXPECT_EQ(ProcessesWithEnv("openbox", "DISPLAY", display).size(), 1u);

  const RunResult stop = zentaline::test::Run({kScript, "--stop", display}, Options(mark));
  EXPECT_EQ(stop.exitCode, 0) << stop.err;
  EXPECT_TRUE(WaitUntil([&] { return Marked(mark.path()).empty(); }))
      << Names(Marked(mark.path()));
  // The X server was one of the marked processes. Whether the display still answers proves
  // nothing here: a desktop started in parallel may already have taken the freed number.

  const RunResult again = zentaline::test::Run({kScript, "--stop", display}, Options(mark));
  EXPECT_NE(again.exitCode, 0);
  EXPECT_NE(again.err.find("no desktop"), std::string::npos) << again.err;
}

TEST(desktop_script, says_which_part_failed_and_cleans_up) {
  TempDir mark;
  // A tray that cannot start: the script must name it, show its output, end what it had
  // started and not run the command.
  const std::string fake = mark.Write("trayer", "#!/bin/sh\necho 'no tray for you' >&2\nexit 1\n");
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
  RunOptions options = Options(mark);
  options.env.push_back("PATH=" + mark.path() + ":" + std::getenv("PATH"));
  const RunResult r =
      zentaline::test::Run({kScript, "--run", "sh", "-c", "echo command ran"}, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("trayer ended before it was ready"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no tray for you"), std::string::npos) << r.err;
  EXPECT_TRUE(WaitUntil([&] { return Marked(mark.path()).empty(); }))
      << Names(Marked(mark.path()));
}

}  // namespace
}  // namespace zentaline::test
