// Which face draw takes where WAYLAND_DISPLAY names a compositor without the layer shell
// (as weston and mutter are): the X11 window, unless the Wayland face is forced, which is
// refused in one line.

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "draw_fixture.h"

namespace zentaline::test {
namespace {

class DrawFaceTest : public DrawTest {
 protected:
  void SetUp() override {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    socket = "zentaline-bare-" + std::to_string(::getpid());
    compositor = Child::Start({tool("wayland_bare_compositor"), socket});
    ASSERT_TRUE(WaitUntil([&] { return compositor->Output() == "ready\n"; }, 20s))
        << compositor->Errors();
  }
  void TearDown() override {
    DrawTest::TearDown();
    if (compositor) {
      compositor->Signal(SIGTERM);
      compositor->Wait();
    }
  }

  std::string socket;
  std::optional<Child> compositor;
};

TEST_F(DrawFaceTest, no_layer_shell_the_x11_window_and_a_forced_wayland_face_is_refused) {
  const RunResult forced = zentaline::test::Run(
      {bin("draw"), "0"}, {.env = {"WAYLAND_DISPLAY=" + socket, "ZENTALINE_DRAW_FACE=wayland"}});
  EXPECT_EQ(forced.exitCode, 1);
  EXPECT_EQ(forced.err, "draw: the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)\n");

  Start("fixedtext=Alpha\nleft=100\ntop=200\nwidth=400\n", "0",
        {"WAYLAND_DISPLAY=" + socket, "ZENTALINE_DRAW_FACE"});
  EXPECT_EQ(Geometry()->x, 100);
  draw->Signal(SIGTERM);
  EXPECT_EQ(WaitExit(), 0) << draw->Errors();
}

}  // namespace
}  // namespace zentaline::test
