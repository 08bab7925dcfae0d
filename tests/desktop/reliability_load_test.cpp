// Load on the real caption windows: a flood of control broadcasts (an unknown code and
// reload-look, alternating) must crash none, leak nothing in the windows or in the X
// server, and leave every window closing on code 1; extreme pacing settings must leave the
// window closable. ZENTALINE_SOAK=1 makes each flood the full 10,000 broadcasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reliability_support.h"

namespace zentaline::test {
namespace {

// The X server of this desktop: the first pid scripts/desktop names.
pid_t XServerPid() {
  const char* pids = std::getenv("ZENTALINE_DESKTOP_PIDS");
  if (pids == nullptr) return -1;
  std::istringstream in(pids);
  long pid = -1;
  in >> pid;
  return static_cast<pid_t>(pid);
}

void Flood(int count) {
  std::vector<std::string> codes;
  for (int i = 0; i < count; ++i) codes.push_back(i % 2 == 0 ? "3" : "0");
  Broadcast(codes);
}

TEST(reliability_load, broadcast_flood_leaks_nothing_and_windows_still_close) {
  constexpr int kWindows = 10;
  const int broadcasts = Soak() ? 10000 : 2000;
  XDesktop x;
  TempDir dir;
  std::string content;
  for (int i = 0; i < kWindows; ++i)
    content += "[WINDOW" + std::to_string(i) + "]\nfixedtext=flood " + std::to_string(i) +
               " 日本語\nfontname=DejaVu Sans\nfontsize=14\ndrawinterval=100\nleft=" +
               std::to_string(20 + (i % 5) * 250) + "\ntop=" + std::to_string(100 + (i / 5) * 200) +
               "\nwidth=240\n";
  const std::string ini = dir.Write("zentaline.ini", content);
  std::vector<Caption> captions;
  for (int i = 0; i < kWindows; ++i) captions.push_back(StartCaption(dir, ini, std::to_string(i)));
  for (int i = 0; i < kWindows; ++i)
    ASSERT_TRUE(WaitUntil([&] { return CaptionWindow(x, std::to_string(i)) != 0; }, 30s));

  auto settle = [&] {
    for (Caption& caption : captions) WaitUntilIdle(caption.process.pid(), 300ms, 120s);
  };
  // Two floods of the same size first warm up every path (fonts, caches) and grow Qt's
  // queue of posted events to about the flood's length, which it keeps. After each flood
  // the resident size lands somewhere in a band of several hundred KiB (how long the queue
  // grew, how the allocator's free space lies), without a trend. So the baseline is the
  // higher of two floods and the result the lower of the next two: a leak raises both.
  const pid_t server = XServerPid();
  std::vector<long long> before(kWindows, 0);
  long long serverBefore = 0;
  for (int warmUp = 0; warmUp < 2; ++warmUp) {
    Flood(broadcasts);
    settle();
    for (int i = 0; i < kWindows; ++i)
      before[i] = std::max(before[i], MemoryKiB(captions[i].process.pid(), "Rss"));
    if (server > 0) serverBefore = std::max(serverBefore, MemoryKiB(server, "Rss"));
  }

  std::vector<long long> after(kWindows, LLONG_MAX);
  long long serverAfter = LLONG_MAX;
  std::chrono::steady_clock::duration sent{};
  for (int measured = 0; measured < 2; ++measured) {
    const auto start = std::chrono::steady_clock::now();
    Flood(broadcasts);
    sent = std::max(sent, std::chrono::steady_clock::now() - start);
    settle();
    for (int i = 0; i < kWindows; ++i)
      after[i] = std::min(after[i], MemoryKiB(captions[i].process.pid(), "Rss"));
    if (server > 0) serverAfter = std::min(serverAfter, MemoryKiB(server, "Rss"));
  }

  long long largest = LLONG_MIN;
  for (int i = 0; i < kWindows; ++i) {
    SCOPED_TRACE("window " + std::to_string(i));
    ASSERT_TRUE(captions[i].process.Running()) << captions[i].process.Errors();
    const long long growth = after[i] - before[i];
    EXPECT_LT(growth, 1024);
    largest = std::max(largest, growth);
  }
  long long serverGrowth = 0;
  if (server > 0) {
    serverGrowth = serverAfter - serverBefore;
    // A server-side image left behind per render would be far more.
    EXPECT_LT(serverGrowth, 8 * 1024);
  }
  std::printf("4 floods of %d broadcasts, each sent within %lld ms; largest window growth %lld KiB, X server %lld KiB\n",
              broadcasts,
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(sent).count()),
              largest, serverGrowth);

  Broadcast({"1"});
  for (Caption& caption : captions) {
    const auto status = caption.process.Wait(30s);
    ASSERT_TRUE(status) << "still running after code 1";
    EXPECT_EQ(status->exitCode, 0);
  }
}

// Codes that come faster than the windows can reload are merged: a flood of full reloads
// costs a reload or a few, and a close sent behind it is not queued behind them.
TEST(reliability_load, a_flood_of_full_reloads_then_a_close_closes_the_windows_promptly) {
  constexpr int kWindows = 3;
  constexpr int kReloads = 100000;
  XDesktop x;
  TempDir dir;
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "line " + std::to_string(i) + " 日本語のテキスト\n";
  const std::string text = dir.Write("messages.txt", lines);
  std::string content;
  for (int i = 0; i < kWindows; ++i)
    content += "[WINDOW" + std::to_string(i) + "]\nfilename=" + text +
               "\nfontname=DejaVu Sans\nfontsize=20\ndrawinterval=10\nleft=40\ntop=" +
               std::to_string(100 + 80 * i) + "\nwidth=600\n";
  const std::string ini = dir.Write("zentaline.ini", content);
  std::vector<Caption> captions;
  for (int i = 0; i < kWindows; ++i) captions.push_back(StartCaption(dir, ini, std::to_string(i)));
  for (int i = 0; i < kWindows; ++i)
    ASSERT_TRUE(WaitUntil([&] { return CaptionWindow(x, std::to_string(i)) != 0; }, 30s));

  std::vector<std::string> codes(kReloads, "2");
  codes.push_back("1");
  Broadcast(codes);
  // Acted on one by one, the reloads kept each window busy for minutes before the close;
  // merged, the close comes within seconds also on two loaded cores.
  for (Caption& caption : captions) {
    SCOPED_TRACE("window " + caption.number);
    const auto status = caption.process.Wait(60s);
    ASSERT_TRUE(status) << "still running after the close\n" << caption.process.Errors();
    EXPECT_EQ(status->exitCode, 0) << caption.process.Errors();
    // The place and width it was given; the height the text gives stays unwritten.
    EXPECT_EQ(StoredGeometry(ini, "WINDOW" + caption.number).size(), 3u);
  }
}

TEST(reliability_load, no_pause_and_huge_steps_keep_the_window_closable) {
  struct Case {
    const char* name;
    std::string keys;
    bool slowSteps;  // the steps are slower than the pacing: ticks pile up
  };
  const Case cases[] = {
      {"drawinterval 0", "drawinterval=0\n", false},
      {"movepix 5000", "movepix=5000\n", false},
      {"both, vertical", "drawinterval=0\nmovepix=5000\nscrolldir=3\n", false},
      // Every few steps the line has passed and is rendered again, which takes long: the
      // ticks that pile up meanwhile must not hold back the close.
      {"both, with a slow rendering",
       "drawinterval=0\nmovepix=5000\nfontsize=72\nfontname=ＭＳ Ｐゴシック\nfixedtext=" +
           std::string(600, 'W') + "\n",
       true},
  };
  XDesktop x;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool byControlCode : {true, false}) {
      TempDir dir;
      const std::string ini = dir.Write(
          "zentaline.ini", "[WINDOW0]\n" + c.keys + "fixedtext=fast\nfontname=DejaVu Sans\n");
      Caption caption = StartCaption(dir, ini, "0");
      xcb_window_t window = 0;
      ASSERT_TRUE(WaitUntil([&] { return (window = CaptionWindow(x, "0")) != 0; }, 30s));
      if (c.slowSteps) {
        // Time for the pile of ticks to grow.
        std::this_thread::sleep_for(3s);
      } else {
        ASSERT_TRUE(WaitUntil([&] {
          const auto report = ReadTickReport(caption.tickReport);
          return report && report->handled > 1000;
        }, 30s));
      }
      const auto start = std::chrono::steady_clock::now();
      if (byControlCode) Broadcast({"1"});
      else x.Close(window);
      const auto status = caption.process.Wait(30s);
      ASSERT_TRUE(status) << "still running";
      EXPECT_EQ(status->exitCode, 0);
      EXPECT_EQ(StoredGeometry(ini, "WINDOW0").count("left"), 1u);
      std::printf("%s, %s: ended after %lld ms\n", c.name,
                  byControlCode ? "code 1" : "window manager's close",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count()));
    }
  }
}

}  // namespace
}  // namespace zentaline::test
