#pragma once

// What the reliability tests share: many real caption windows at once, each with a tick
// report that tells when its start has finished, their message boxes and what those say,
// their memory, and reading back the settings they wrote.

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "x_desktop.h"

namespace zentaline::test {

// ZENTALINE_SOAK=1 (scripts/soak): the long repetitions instead of the default few.
bool Soak();

// Counts of ticks from ZENTALINE_TICK_REPORT; nothing until the window wrote the report.
struct TickReport {
  long long posted = 0;
  long long handled = 0;
  int imageWidth = 0;
  int imageHeight = 0;
};
std::optional<TickReport> ReadTickReport(const std::string& path);

// A started `draw <number>` with its own tick report in `dir`.
struct Caption {
  std::string number;
  std::string tickReport;
  Child process;
};
Caption StartCaption(const TempDir& dir, const std::string& ini, const std::string& number,
                     std::vector<std::string> env = {});

std::string CaptionTitle(const std::string& number);
// The mapped caption window of `number`; 0 when there is none (yet).
xcb_window_t CaptionWindow(XDesktop& x, const std::string& number);
// The mapped message box (titled `title`) of process `pid`; 0 when none is open.
xcb_window_t MessageBoxOf(XDesktop& x, pid_t pid, const std::string& title = "Zentaline Draw");
// Closes the box as its title bar's close button does (the box's only answer is OK).
void DismissMessageBox(XDesktop& x, xcb_window_t box);

// Broadcasts control codes with the control_send tool.
void Broadcast(const std::vector<std::string>& codes);

// A field of /proc/PID/smaps_rollup in KiB ("Rss", "Pss", "Anonymous"); -1 if gone.
long long MemoryKiB(pid_t pid, const std::string& field);
// User + system CPU time of a process in clock ticks; -1 if gone.
long long CpuTicks(pid_t pid);
// Waits until the process has used no CPU for `quiet` (or `timeout` has passed).
void WaitUntilIdle(pid_t pid, std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

// The geometry keys a section holds, as read by the settings code; missing keys absent.
std::map<std::string, std::string> StoredGeometry(const std::string& ini,
                                                  const std::string& section);

void RunXdotool(const std::vector<std::string>& args);

}  // namespace zentaline::test
