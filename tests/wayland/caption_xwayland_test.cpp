// draw on a headless compositor that runs XWayland (scripts/wayland-desktop): on sway, which
// face it takes and the X11 face where sway keeps a window otherwise than asked; on weston
// and mutter (no layer shell: always the X11 face), the caption window's cases as each of
// them honours them, and what draw itself controls where they do not.

#include <gtest/gtest.h>

#include <QRect>

#include <algorithm>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ini_file.h"
#include "test_support.h"
#include "wayland_desktop.h"
#include "x_desktop.h"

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
  // The caption window has gone from the screen; nobody moved or resized it, so the file
  // says what it said.
  EXPECT_TRUE(WaitUntil([&] {
    return CountColor(WaylandShot(), area, qRgb(0x00, 0xff, 0x00)) == 0;
  }, 20s));
  EXPECT_NE(ReadBytes(ini).find("\nleft=100\ntop=200\nwidth=600\n"), std::string::npos)
      << ReadBytes(ini);
  EXPECT_EQ(ReadBytes(ini).find("height="), std::string::npos) << ReadBytes(ini);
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

// What a compositor without the layer shell does with an X window, as tried on it: weston
// places every new window at 32,32 and keeps no window above others; mutter honours the
// place and the states asked for; both give the size asked for. (sway's X11 windows: the
// tests above.)
struct Compositor {
  const char* name;
  bool placesAsAsked;   // the window stands where the file says
  bool keepsStates;     // _NET_WM_STATE_ABOVE and _SKIP_TASKBAR kept and acted on
  bool movesOnRequest;  // another program's configure request moves the window
};
constexpr Compositor kCompositors[] = {
    {"weston", false, false, false},
    {"mutter", true, true, true},
};

// The X11 face on an XWayland display (scripts/wayland-desktop --compositor), seen through
// that display: the compositor's X window manager keeps the window's geometry and states
// there.
class CaptionX11FaceTest : public CaptionXWaylandTest {
 protected:
  void SetUp() override {
    const char* name = std::getenv("ZENTALINE_DESKTOP_COMPOSITOR");
    for (const Compositor& c : kCompositors)
      if (name != nullptr && std::strcmp(name, c.name) == 0) compositor = &c;
    if (compositor == nullptr || std::getenv("DISPLAY") == nullptr)
      GTEST_SKIP() << "runs on weston or mutter";
    x.emplace();
  }
  void TearDown() override {
    if (later && later->Running()) later->Kill();
    CaptionXWaylandTest::TearDown();
  }

  // Starts the caption window with `keys` and waits until its X window is mapped.
  void StartWindow(const std::string& keys) {
    Start(keys, {"ZENTALINE_DRAW_FACE=x11", "ZENTALINE_TICK_REPORT=" + report});
    ASSERT_TRUE(WaitUntil([&] {
      const std::vector<xcb_window_t> found = x->FindWindows(kTitle);
      window = found.size() == 1 ? found[0] : 0;
      return window != 0 && x->Mapped(window) && Handled() > 0;
    }, 20s)) << draw->Errors();
  }

  XDesktop::Rect Geometry() { return x->Geometry(window).value_or(XDesktop::Rect{}); }

  void Send(const std::string& code) {
    const RunResult r = zentaline::test::Run({tool("control_send"), code});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  void ExpectSaved(int left, int top, int width) {
    IniFile file(ini);
    EXPECT_EQ(file.ReadString("WINDOW0", "left", ""), std::to_string(left));
    EXPECT_EQ(file.ReadString("WINDOW0", "top", ""), std::to_string(top));
    EXPECT_EQ(file.ReadString("WINDOW0", "width", ""), std::to_string(width));
  }

  const Compositor* compositor = nullptr;
  std::optional<XDesktop> x;
  xcb_window_t window = 0;
  std::optional<Child> later;
};

TEST_F(CaptionX11FaceTest, placed_from_the_file_above_a_later_window_and_the_file_kept) {
  StartWindow("fixedtext=Alpha\nleft=100\ntop=200\nwidth=800\nstayontop=1\n");
  // What draw asks for: the file's place as the user's (WM_NORMAL_HINTS: USPosition, x, y).
  const std::vector<std::uint32_t> hints = x->Property32(window, "WM_NORMAL_HINTS");
  ASSERT_GE(hints.size(), 3u);
  EXPECT_TRUE(hints[0] & 1u);
  EXPECT_EQ(hints[1], 100u);
  EXPECT_EQ(hints[2], 200u);
  const XDesktop::Rect placed = Geometry();
  EXPECT_EQ(placed.width, 800);
  if (compositor->placesAsAsked) {
    EXPECT_EQ(placed, (XDesktop::Rect{100, 200, 800, placed.height}));
  }
  if (compositor->keepsStates) {
    EXPECT_TRUE(x->HasState(window, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(x->HasState(window, "_NET_WM_STATE_ABOVE"));
    // A window opened later over it, and given the focus, stays beneath it.
    later = Child::Start({tool("control_window"), "Later"}, {.env = {"QT_QPA_PLATFORM=xcb"}});
    xcb_window_t laterWindow = 0;
    ASSERT_TRUE(WaitUntil([&] {
      const std::vector<xcb_window_t> found = x->FindWindows("Later");
      laterWindow = found.size() == 1 ? found[0] : 0;
      const std::vector<std::uint32_t> active = x->Property32(x->root(), "_NET_ACTIVE_WINDOW");
      return laterWindow != 0 && !active.empty() && active[0] == laterWindow;
    }, 20s)) << later->Errors();
    const std::vector<std::uint32_t> stack = x->Property32(x->root(), "_NET_CLIENT_LIST_STACKING");
    const auto at = [&](xcb_window_t w) { return std::find(stack.begin(), stack.end(), w); };
    ASSERT_NE(at(window), stack.end());
    ASSERT_NE(at(laterWindow), stack.end());
    EXPECT_GT(at(window), at(laterWindow)) << "the stack runs bottom to top";
  }
  // Closed as a log-off closes it: the file keeps the user's place, not the compositor's.
  draw->Signal(SIGTERM);
  const std::optional<ExitStatus> status = draw->Wait(20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->exitCode, 0) << draw->Errors();
  ExpectSaved(100, 200, 800);
}

// Moved by another program (a configure request, as a pager or the compositor's own move
// asks for it): the window stays there while its line passes again and again, and saves it.
TEST_F(CaptionX11FaceTest, moved_stays_across_passes_of_the_line_and_is_saved) {
  if (!compositor->movesOnRequest) GTEST_SKIP() << compositor->name << " keeps X windows where it put them";
  // A short line at 20 pixels a tick passes about every 25 ticks.
  StartWindow("fixedtext=Ab\nleft=100\ntop=200\nwidth=400\nmovepix=20\ndrawinterval=5\n");
  const int height = Geometry().height;
  ASSERT_EQ(zentaline::test::Run({"xdotool", "windowmove", std::to_string(window), "300", "400"})
                .exitCode, 0);
  ASSERT_TRUE(WaitUntil([&] { return Geometry() == XDesktop::Rect{300, 400, 400, height}; }, 20s));
  const long start = Handled();
  ASSERT_TRUE(WaitUntil([&] { return Handled() >= start + 150; }, 60s));
  EXPECT_EQ(Geometry(), (XDesktop::Rect{300, 400, 400, height}));
  Send("1");
  ASSERT_TRUE(draw->Wait(20s).has_value());
  ExpectSaved(300, 400, 400);
}

// The controller's codes reach the X11 face through XWayland: 0 takes a new look (the
// font's height), 2 the geometry as well, 1 closes it and the close saves.
TEST_F(CaptionX11FaceTest, codes_0_2_and_1_reach_the_window_and_the_close_saves) {
  StartWindow("fixedtext=Alpha\nleft=100\ntop=200\nwidth=800\n");
  const int height = Geometry().height;
  IniFile(ini).WriteString("WINDOW0", "fontsize", "40");
  Send("0");
  int taller = 0;
  ASSERT_TRUE(WaitUntil([&] { return (taller = Geometry().height) > height; }, 20s));
  IniFile(ini).WriteString("WINDOW0", "width", "600");
  Send("2");
  ASSERT_TRUE(WaitUntil([&] { return Geometry().width == 600; }, 20s));
  EXPECT_EQ(Geometry().height, taller);
  Send("1");
  const std::optional<ExitStatus> status = draw->Wait(20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->exitCode, 0) << draw->Errors();
  ExpectSaved(100, 200, 600);
  // The height follows the font, as the file (which gives none) says.
  EXPECT_EQ(IniFile(ini).ReadString("WINDOW0", "height", "<missing>"), "<missing>");
}

}  // namespace
}  // namespace zentaline::test
