// A caption window that lets the pointer through: clicks on it reach the window beneath,
// it cannot be dragged, and code 2 after the key is set back to 0 makes it draggable again,
// with and without a window manager moving it.
#include <gtest/gtest.h>

#include <xcb/shape.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "draw_fixture.h"

namespace zentaline::test {
namespace {

// The rectangles of the window's input shape (the whole window when it has none of its
// own). The empty shape cannot be seen on the screen, so it is read back.
int InputRectangles(DrawTest& t) {
  int count = -1;
  if (auto* reply = xcb_shape_get_rectangles_reply(
          t.x.connection(),
          xcb_shape_get_rectangles(t.x.connection(), t.window, XCB_SHAPE_SK_INPUT), nullptr)) {
    count = reply->rectangles_len;
    std::free(reply);
  }
  return count;
}

int Presses(const Child& target) {
  const std::string out = target.Output();
  int count = 0;
  for (std::size_t at = out.find("press "); at != std::string::npos;
       at = out.find("press ", at + 1))
    ++count;
  return count;
}

TEST_F(DrawTest, clickthrough_lets_clicks_reach_the_window_beneath_until_code_2_turns_it_off) {
  for (const bool windowManagerMoves : {true, false}) {
    SCOPED_TRACE(windowManagerMoves ? "moved by the window manager" : "moved by the window");
    std::optional<WithoutMoveResizeSupport> without;
    if (!windowManagerMoves) without.emplace(x);
    Child target = Child::Start({tool("click_target"), "200", "200", "400", "200"});
    ASSERT_TRUE(WaitUntil([&] { return target.Output().find("mapped") != std::string::npos; }))
        << target.Errors();
    Start("fixedtext=Alpha\nscrolldir=2\nleft=250\ntop=250\nwidth=300\nheight=60\nstayontop=1\n"
          "clickthrough=1\n");
    ASSERT_EQ(InputRectangles(*this), 0);
    // A window manager gives its frame the caption's input shape once it has seen it change:
    // until then a press stops at the frame. Each press waits until the pointer, where the
    // caption stands, reaches the window the press is meant for.
    xcb_window_t beneath = 0;
    for (const xcb_window_t top : x.Children(x.root()))
      if (x.Title(top) == "click_target") beneath = top;
    xcb_window_t seen = 0;
    auto underPointer = [&](xcb_window_t expected) {
      return WaitUntil([&] { return (seen = x.TopLevelUnderPointer(300, 270)) == expected; });
    };
    ASSERT_TRUE(underPointer(beneath))
        << "under the pointer: " << seen << ", the window beneath: " << beneath;

    // A click on the caption reaches the window beneath, where the caption is.
    Xdotool({"mousemove", "300", "270", "click", "1"});
    EXPECT_TRUE(WaitUntil([&] {
      return target.Output().find("press 1 100 70") != std::string::npos;
    })) << target.Output();
    // So does a drag's press: the caption stays where it is.
    Xdotool({"mousemove", "350", "280", "mousedown", "1"});
    Xdotool({"mousemove", "380", "300"});
    Xdotool({"mouseup", "1"});
    EXPECT_TRUE(WaitUntil([&] { return Presses(target) == 2; })) << target.Output();
    EXPECT_EQ(Geometry(), (XDesktop::Rect{250, 250, 300, 60}));

    // Set back to 0, code 2: the caption takes the pointer again and can be dragged.
    Set("clickthrough", "0");
    Send({"2"});
    ASSERT_TRUE(WaitUntil([&] { return InputRectangles(*this) == 1; }));
    ASSERT_TRUE(underPointer(x.TopLevel(window)))
        << "under the pointer: " << seen << ", the caption's top level: " << x.TopLevel(window);
    Xdotool({"mousemove", "300", "270", "mousedown", "1"});
    // Motion before the window manager has taken the drag does not move the window.
    if (windowManagerMoves) {
      EXPECT_TRUE(WaitUntil([&] { return x.KeyboardGrabbed(); }))
          << "the window manager did not take the drag";
    }
    Xdotool({"mousemove", "320", "280"});
    Xdotool({"mousemove", "340", "290"});
    EXPECT_TRUE(WaitUntil([&] {
      const std::optional<XDesktop::Rect> r = Geometry();
      return r && r->x == 290 && r->y == 270;
    })) << Geometry()->x << "," << Geometry()->y;
    Xdotool({"mouseup", "1"});
    EXPECT_EQ(Presses(target), 2) << "a press went through the caption";

    Send({"1"});
    ASSERT_EQ(WaitExit(), 0);
    // Transparency to the pointer is no move: the drag's place is saved.
    EXPECT_EQ(Get("left"), "290");
  }
}

}  // namespace
}  // namespace zentaline::test
