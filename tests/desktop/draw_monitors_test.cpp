// The caption window among monitors that come and go while it runs: two RandR monitors side
// by side on a 2560 x 1024 desktop, the right one deleted and set again as a user's
// unplugging and plugging back would, with and without a window manager.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "draw_fixture.h"

namespace zentaline::test {
namespace {

const XDesktop::Rect kLeft{0, 0, 1280, 1024};

void Xrandr(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xrandr"};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = zentaline::test::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Xvfb's one output is called "screen"; the left monitor takes it over, the right one has
// none, as a monitor made by hand.
void AddRightMonitor() { Xrandr({"--setmonitor", "right", "1280/340x1024/270+1280+0", "none"}); }
void RemoveRightMonitor() { Xrandr({"--delmonitor", "right"}); }

// At least partly: openbox pulls a window that lies off its monitors back until a strip of
// it shows, before the caption window sees the change.
bool OnLeftMonitor(const XDesktop::Rect& r) {
  return r.x < kLeft.x + kLeft.width && r.x + r.width > kLeft.x && r.y < kLeft.y + kLeft.height &&
         r.y + r.height > kLeft.y;
}

class MonitorsTest : public DrawTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(x.ScreenSize().width, 2560) << "the desktop must be 2560 pixels wide";
    Xrandr({"--setmonitor", "left", "1280/340x1024/270+0+0", "screen"});
    AddRightMonitor();
  }
  void TearDown() override {
    DrawTest::TearDown();
    // Back to the server's own monitor of the whole screen.
    zentaline::test::Run({"xrandr", "--delmonitor", "right"});
    zentaline::test::Run({"xrandr", "--delmonitor", "left"});
  }

  // Starts the window with a tick report, which tells how many monitors it knows.
  void StartReporting(const std::string& keys) {
    Start(keys, "0", {"ZENTALINE_TICK_REPORT=" + dir.File("report")});
  }
  // The window has seen the change to `count` monitors (a window manager may have answered
  // it already, so that nothing shows on the screen).
  bool Knows(int count) {
    return WaitUntil([&] {
      std::ifstream in(dir.File("report"));
      const std::string report((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
      return report.find("\nmonitors " + std::to_string(count) + "\n") !=
             std::string::npos;
    });
  }

  bool StandsAt(const std::function<bool(const XDesktop::Rect&)>& wanted) {
    return WaitUntil([&] {
      const std::optional<XDesktop::Rect> r = Geometry();
      return r && wanted(*r);
    });
  }

  // A window on the right monitor loses it, is pulled back by another program while away
  // (as the window manager of the report did), gets it back, loses it again and closes.
  void MonitorGoesAndComesBack() {
    StartReporting("fixedtext=Alpha\nleft=1500\ntop=100\nwidth=300\n");
    const int height = Geometry()->height;
    ASSERT_EQ(Geometry(), (XDesktop::Rect{1500, 100, 300, height}));
    ASSERT_TRUE(Knows(2));

    RemoveRightMonitor();
    ASSERT_TRUE(Knows(1));
    EXPECT_TRUE(
        StandsAt([&](const XDesktop::Rect& r) { return OnLeftMonitor(r) && r.width == 300; }))
        << "the window stays on no monitor";

    Xdotool({"windowmove", std::to_string(window), "1220", "100"});
    ASSERT_TRUE(StandsAt([](const XDesktop::Rect& r) { return r.x == 1220; }));

    AddRightMonitor();
    EXPECT_TRUE(StandsAt([&](const XDesktop::Rect& r) {
      return r == XDesktop::Rect{1500, 100, 300, height};
    })) << "the window did not return to its place";
    ASSERT_TRUE(Knows(2));

    RemoveRightMonitor();
    ASSERT_TRUE(Knows(1));
    EXPECT_TRUE(StandsAt(OnLeftMonitor));
    Send({"1"});
    ASSERT_EQ(WaitExit(), 0);
    EXPECT_EQ(Get("left"), "1500");
    EXPECT_EQ(Get("top"), "100");
    EXPECT_EQ(Get("width"), "300");
  }
};

TEST_F(MonitorsTest, a_window_whose_monitor_goes_returns_when_it_comes_back) {
  MonitorGoesAndComesBack();
}

// The right monitor goes and the window is pulled onto the left one (as openbox does)
// before it has read the monitors again; it closes, by code 1 or SIGTERM, while the monitor
// is still gone or after it came back. Nobody but the monitor's going moved it: it saves its
// place.
TEST_F(MonitorsTest, a_pull_onto_the_remaining_monitor_is_never_saved) {
  struct Case {
    const char* name;
    bool monitorBack;
    bool sigterm;
  };
  const Case cases[] = {{"closed while gone", false, false},
                        {"terminated while gone", false, true},
                        {"closed once back", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start("fixedtext=Alpha\nleft=1500\ntop=100\nwidth=300\n");
    ASSERT_TRUE(StandsAt([](const XDesktop::Rect& r) { return r.x == 1500; }));
    RemoveRightMonitor();
    Xdotool({"windowmove", std::to_string(window), "1220", "100"});
    ASSERT_TRUE(StandsAt(OnLeftMonitor));
    if (c.monitorBack) AddRightMonitor();
    if (c.sigterm)
      draw->Signal(SIGTERM);
    else
      Send({"1"});
    ASSERT_EQ(WaitExit(), 0);
    EXPECT_EQ(Get("left"), "1500");
    EXPECT_EQ(Get("top"), "100");
    if (!c.monitorBack) AddRightMonitor();
  }
}

TEST_F(MonitorsTest, a_window_loaded_on_no_monitor_starts_on_the_nearest_and_keeps_its_setting) {
  RemoveRightMonitor();
  Start("fixedtext=Alpha\nleft=2000\ntop=-400\nwidth=300\n");
  EXPECT_TRUE(StandsAt([](const XDesktop::Rect& r) { return r.x == 980 && r.y == 0; }))
      << Geometry()->x << "," << Geometry()->y;
  Send({"1"});
  ASSERT_EQ(WaitExit(), 0);
  EXPECT_EQ(Get("left"), "2000");
  EXPECT_EQ(Get("top"), "-400");
}

TEST_F(MonitorsTest, monitor_key_places_the_window_on_that_monitor) {
  Start("fixedtext=Alpha\nmonitor=1\nleft=10\ntop=20\n");
  EXPECT_TRUE(StandsAt([](const XDesktop::Rect& r) {
    return r.x == 1290 && r.y == 20 && r.width == 1280;
  })) << Geometry()->x << "," << Geometry()->y << " " << Geometry()->width;
  // The user drags it 100 pixels to the right: saved relative to the monitor.
  Xdotool({"windowmove", std::to_string(window), "1390", "20"});
  ASSERT_TRUE(StandsAt([](const XDesktop::Rect& r) { return r.x == 1390; }));
  Send({"1"});
  ASSERT_EQ(WaitExit(), 0);
  EXPECT_EQ(Get("left"), "110");
  EXPECT_EQ(Get("top"), "20");
}

// Ends the desktop's window manager, so it comes last.
TEST_F(MonitorsTest, without_a_window_manager_too) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  for (const ProcessInfo& wm : ProcessesWithEnv("openbox", "DISPLAY", display))
    ::kill(wm.pid, SIGTERM);
  ASSERT_TRUE(WaitUntil([&] { return !x.SelectionOwner("WM_S0"); }))
      << "the window manager runs on";
  MonitorGoesAndComesBack();
}

}  // namespace
}  // namespace zentaline::test
