// draw on a headless sway that runs XWayland (scripts/wayland-desktop --xwayland): which
// face it takes, and the X11 face where sway keeps a window otherwise than asked.

#include <gtest/gtest.h>

#include <QRect>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "wayland_desktop.h"

namespace zentaline::test {
namespace {

constexpr char kTitle[] = "Zentaline Draw (0)";

class CaptionXWaylandTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (draw && draw->Running()) draw->Kill();
  }

  void Start(const std::string& keys, const std::vector<std::string>& env) {
    ini = dir.Write("zentaline.ini", "[WINDOW0]\nfontname=DejaVu Sans\nfontsize=20\n"
                                     "backcolor=0000ff00\nfontcolor=00ff00ff\n" + keys);
    std::vector<std::string> environment = env;
    environment.push_back("ZENTALINE_INI=" + ini);
    draw = Child::Start({bin("draw"), "0"}, {.env = environment});
  }

  // The ticks handled so far, from the tick report; 0 before the first one.
  long Handled() const {
    std::ifstream file(report);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find("handled ");
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + 8);
  }

  TempDir dir;
  std::string ini;
  std::string report = dir.File("ticks");
  std::optional<Child> draw;
};

TEST_F(CaptionXWaylandTest, the_layer_shell_chooses_the_wayland_face_and_the_variable_forces_one) {
  struct Case {
    const char* why;
    const char* face;  // ZENTALINE_DRAW_FACE, nullptr: unset
    bool toplevel;     // an X11 window in sway's tree, else a layer surface
  } cases[] = {
      {"unset, with WAYLAND_DISPLAY and DISPLAY: the layer shell is there", nullptr, false},
      {"forced to wayland", "wayland", false},
      {"forced to x11: a toplevel through XWayland", "x11", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> env = {"ZENTALINE_TICK_REPORT=" + report};
    env.push_back(c.face != nullptr ? std::string("ZENTALINE_DRAW_FACE=") + c.face
                                    : std::string("ZENTALINE_DRAW_FACE"));
    std::remove(report.c_str());
    Start("fixedtext=Alpha\nleft=100\ntop=200\nwidth=400\nstayontop=1\n", env);
    // Running once it scrolls.
    ASSERT_TRUE(WaitUntil([&] { return Handled() > 10; }, 20s)) << draw->Errors();
    if (c.toplevel) {
      EXPECT_TRUE(WaitUntil([&] { return WaylandTreeRect(kTitle).has_value(); }, 20s));
    } else {
      const std::vector<pid_t> pids = WaylandTreePids();
      EXPECT_EQ(std::find(pids.begin(), pids.end(), draw->pid()), pids.end());
      EXPECT_FALSE(WaylandTreeRect(kTitle).has_value());
    }
    draw->Signal(SIGTERM);
    const std::optional<ExitStatus> status = draw->Wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->exitCode, 0) << draw->Errors();
  }
}

TEST_F(CaptionXWaylandTest, an_unknown_face_is_refused) {
  const RunResult r = zentaline::test::Run({bin("draw"), "0"}, {.env = {"ZENTALINE_DRAW_FACE=gtk"}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "draw: ZENTALINE_DRAW_FACE is 'gtk'; it takes x11 or wayland\n");
}

// The product as a user starts it on sway: the controller through XWayland, its caption
// windows as layer surfaces, and the exit asked for on the command line closes them.
TEST_F(CaptionXWaylandTest, the_controllers_windows_are_layer_surfaces_and_close_with_it) {
  ini = dir.Write("zentaline.ini",
                  "[SYSTEM]\nchildcount=1\nexename=" + bin("draw") + "\n[WINDOW0]\n"
                  "fontname=DejaVu Sans\nfontsize=20\nbackcolor=0000ff00\nfontcolor=00ff00ff\n"
                  "fixedtext=Alpha\nleft=100\ntop=200\nwidth=600\nstayontop=1\n");
  Child controller = Child::Start({bin("controller")}, {.env = {"ZENTALINE_INI=" + ini}});
  const QRect area(100, 200, 600, 10);
  ASSERT_TRUE(WaitUntil([&] {
    return CountColor(WaylandShot(), area, qRgb(0x00, 0xff, 0x00)) > 3000;
  }, 20s)) << controller.Errors();
  EXPECT_FALSE(WaylandTreeRect(kTitle).has_value());
  const RunResult quit = zentaline::test::Run({bin("controller"), "--quit"},
                                              {.env = {"ZENTALINE_INI=" + ini}});
  EXPECT_EQ(quit.exitCode, 0) << quit.err;
  const std::optional<ExitStatus> status = controller.Wait(20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->exitCode, 0) << controller.Errors();
  // The caption window has gone from the screen, and wrote where it stood.
  EXPECT_TRUE(WaitUntil([&] {
    return CountColor(WaylandShot(), area, qRgb(0x00, 0xff, 0x00)) == 0;
  }, 20s));
  EXPECT_NE(ReadBytes(ini).find("height="), std::string::npos);
}

// sway keeps a floating window at least 50 high and answers every request by centring it:
// a window moved there must stay where it was put while its line passes again and again.
TEST_F(CaptionXWaylandTest, the_x11_face_moved_on_sway_stays_across_passes_of_the_line) {
  ASSERT_EQ(zentaline::test::Run({"swaymsg", "for_window [title=\"^Zentaline Draw\"] floating enable"})
                .exitCode, 0);
  // A short line at 20 pixels a tick passes about every 25 ticks.
  Start("fixedtext=Ab\nleft=100\ntop=200\nwidth=400\nmovepix=20\ndrawinterval=5\n",
        {"ZENTALINE_DRAW_FACE=x11", "ZENTALINE_TICK_REPORT=" + report});
  ASSERT_TRUE(WaitUntil([&] { return WaylandTreeRect(kTitle).has_value() && Handled() > 0; }, 20s))
      << draw->Errors();
  const QRect moved(300, 400, 400, WaylandTreeRect(kTitle)->height());
  ASSERT_EQ(zentaline::test::Run({"swaymsg", "[title=\"^Zentaline Draw\"] move position 300 400"})
                .exitCode, 0);
  ASSERT_TRUE(WaitUntil([&] { return WaylandTreeRect(kTitle) == moved; }, 20s));
  const long start = Handled();
  ASSERT_TRUE(WaitUntil([&] { return Handled() >= start + 150; }, 60s));
  EXPECT_EQ(WaylandTreeRect(kTitle), moved);
  draw->Signal(SIGTERM);
  ASSERT_TRUE(draw->Wait(20s).has_value());
}

}  // namespace
}  // namespace zentaline::test
