#include "reliability_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "ini_file.h"

namespace zentaline::test {

bool Soak() {
  const char* soak = std::getenv("ZENTALINE_SOAK");
  return soak != nullptr && std::string(soak) == "1";
}

std::optional<TickReport> ReadTickReport(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  TickReport report;
  std::string word;
  bool complete = false;
  while (in >> word) {
    if (word == "posted") in >> report.posted;
    if (word == "handled") in >> report.handled;
    if (word == "image") in >> report.imageWidth >> report.imageHeight;
    if (word == "window") complete = true;
  }
  if (!complete) return std::nullopt;
  return report;
}

Caption StartCaption(const TempDir& dir, const std::string& ini, const std::string& number,
                     std::vector<std::string> env) {
  const std::string report = dir.File("ticks-" + std::to_string(std::hash<std::string>{}(number)));
  env.push_back("ZENTALINE_INI=" + ini);
  env.push_back("ZENTALINE_TICK_REPORT=" + report);
  return Caption{number, report, Child::Start({bin("draw"), number}, {.env = env})};
}

std::string CaptionTitle(const std::string& number) { return "Zentaline Draw (" + number + ")"; }

xcb_window_t CaptionWindow(XDesktop& x, const std::string& number) {
  for (xcb_window_t window : x.FindWindows(CaptionTitle(number)))
    if (x.Mapped(window)) return window;
  return 0;
}

xcb_window_t MessageBoxOf(XDesktop& x, pid_t pid, const std::string& title) {
  for (xcb_window_t window : x.WindowsOfPid(static_cast<std::uint32_t>(pid)))
    if (x.Title(window) == title && x.Mapped(window)) return window;
  return 0;
}

void DismissMessageBox(XDesktop& x, xcb_window_t box) {
  // Through the window manager's close, which reaches exactly this box: keys go wherever
  // the focus is, and new windows of the other programs keep taking it.
  x.Close(box);
  EXPECT_TRUE(WaitUntil([&] { return !x.Mapped(box); }, 10s));
}

void Broadcast(const std::vector<std::string>& codes) {
  std::vector<std::string> argv = {tool("control_send")};
  argv.insert(argv.end(), codes.begin(), codes.end());
  const RunResult r = test::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

long long MemoryKiB(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1);
  }
  return -1;
}

long long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return -1;
  // Fields after the command name (which may hold blanks) start after the last ')'.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) {
      stime = std::atoll(field.c_str());
      break;
    }
  }
  return utime + stime;
}

void WaitUntilIdle(pid_t pid, std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  long long last = CpuTicks(pid);
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(quiet);
    const long long now = CpuTicks(pid);
    if (now == last) return;
    last = now;
  }
}

std::map<std::string, std::string> StoredGeometry(const std::string& ini,
                                                  const std::string& section) {
  std::map<std::string, std::string> stored;
  const IniFile file(ini);
  for (const char* key : {"left", "top", "width", "height"}) {
    std::string value = file.ReadString(section, key, "\x01");
    if (value != "\x01") stored[key] = value;
  }
  return stored;
}

void RunXdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = test::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace zentaline::test
