// controller_start: how fast the controller brings up 20 caption windows and takes them
// down again, and what a caption window costs in memory next to an empty Qt Widgets
// program. Runs on a virtual desktop (bench/run starts it in scripts/desktop --run).
//
// Painting: a window counts once it is mapped and its text pixels show in a grab of it.
// Gone: every draw process of this display has ended after the controller's SIGTERM.
// PSS (proportional set size, /proc/PID/smaps_rollup) is taken with all 20 running and the
// empty program running beside them.
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "test_support.h"
#include "x_desktop.h"

using namespace zentaline::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWindows = 20;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Proportional set size in KiB; 0 when it cannot be read.
long PssKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("Pss:")) return std::stol(line.substr(4));
  return 0;
}

std::string Settings() {
  std::string text = "[SYSTEM]\nreadinterval=0\nchildcount=" + std::to_string(kWindows) +
                     "\nexename=" + bin("draw") + "\n";
  for (int i = 0; i < kWindows; ++i) {
    text += "[WINDOW" + std::to_string(i) + "]\nfixedtext=Zentaline 日本語 " + std::to_string(i) +
            "\nfontname=DejaVu Sans\nfontsize=10\nmovepix=2\ndrawinterval=5\nleft=" +
            std::to_string((i % 4) * 310) + "\ntop=" + std::to_string(20 + (i / 4) * 60) +
            "\nwidth=300\n";
  }
  return text;
}

bool Painting(XDesktop& x, xcb_window_t window) {
  if (!x.Mapped(window)) return false;
  const auto rect = x.Geometry(window);
  return rect && CountPixels(x.Grab(*rect), qRgb(0, 0, 0), 80) > 5;
}

}  // namespace

int main() {
  try {
    XDesktop x;
    TempDir dir;
    const std::string ini = dir.Write("zentaline.ini", Settings());
    RunOptions options;
    options.env = {"ZENTALINE_INI=" + ini};

    const Clock::time_point start = Clock::now();
    Child controller = Child::Start({bin("controller")}, options);
    std::map<std::string, bool> painting;
    for (int i = 0; i < kWindows; ++i) painting["Zentaline Draw (" + std::to_string(i) + ")"] = false;
    int done = 0;
    while (done < kWindows && Clock::now() - start < std::chrono::seconds(30)) {
      for (xcb_window_t window : x.ClientWindows()) {
        auto it = painting.find(x.Title(window));
        if (it == painting.end() || it->second || !Painting(x, window)) continue;
        it->second = true;
        ++done;
      }
    }
    const double up = Seconds(Clock::now() - start);
    if (done < kWindows) {
      std::fprintf(stderr, "controller_start: only %d of %d windows painted within 30 s\n", done,
                   kWindows);
      return 1;
    }

    Child empty = Child::Start({ZENTALINE_BENCH_DIR "/empty_widget"});
    WaitUntil([&] { return !x.FindWindows("Zentaline empty widget").empty(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long drawPss = 0;
    const auto draws = ProcessesOnThisDisplay("draw");
    for (const ProcessInfo& p : draws) drawPss += PssKiB(p.pid);
    const double perWindow = draws.empty() ? 0 : double(drawPss) / double(draws.size());
    const double emptyPss = double(PssKiB(empty.pid()));
    empty.Kill();

    const Clock::time_point exit = Clock::now();
    controller.Signal(SIGTERM);
    while (!ProcessesOnThisDisplay("draw").empty() && Clock::now() - exit < std::chrono::seconds(30))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double down = Seconds(Clock::now() - exit);
    controller.Wait();

    std::printf("controller_start: %d caption windows painting %.3f s after start (target <= 1.5 s)\n",
                kWindows, up);
    std::printf("controller_start: all gone %.3f s after exit (target <= 1 s)\n", down);
    std::printf(
        "controller_start: PSS per caption window %.1f MiB (%zu running), empty Qt Widgets program "
        "%.1f MiB, ratio %.2f (target <= 1.5)\n",
        perWindow / 1024, draws.size(), emptyPss / 1024, emptyPss > 0 ? perWindow / emptyPss : 0.0);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "controller_start: %s\n", error.what());
    return 1;
  }
}
