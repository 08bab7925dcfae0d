// The caption window's start and end as a user meets them: refusing to start without a
// window number, every way to close it saving its geometry, a start whose settings are
// broken, and moving and resizing it with the mouse.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "draw_fixture.h"

namespace zentaline::test {
namespace {

// Waits for the message box of process `pid` (titled "Zentaline Draw") and presses Return.
void DismissBox(XDesktop& x, pid_t pid) {
  xcb_window_t box = 0;
  ASSERT_TRUE(WaitUntil([&] {
    for (xcb_window_t window : x.WindowsOfPid(static_cast<std::uint32_t>(pid)))
      if (x.Title(window) == "Zentaline Draw" && x.Mapped(window)) box = window;
    return box != 0;
  }, 20s));
  Xdotool({"windowactivate", "--sync", std::to_string(box)});
  Xdotool({"key", "Return"});
}

TEST_F(DrawTest, without_window_number_shows_a_message_and_exits_1) {
  const std::vector<std::vector<std::string>> commands = {{bin("draw")}, {bin("draw"), ""}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command.size() == 1 ? "no argument" : "empty argument");
    const std::string missing = dir.File("zentaline.ini");
    Child child = Child::Start(command, {.env = {"ZENTALINE_INI=" + missing}});
    DismissBox(x, child.pid());
    const auto status = child.Wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
}

TEST_F(DrawTest, every_close_saves_the_geometry_on_screen) {
  struct Case {
    const char* name;
    std::function<void(DrawTest&)> close;
  };
  const Case cases[] = {
      {"control code 1", [](DrawTest& t) { t.Send({"1"}); }},
      {"window manager's close", [](DrawTest& t) { t.x.Close(t.window); }},
      {"SIGTERM", [](DrawTest& t) { t.draw->Signal(SIGTERM); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start("fixedtext=Zentaline\nscrolldir=2\nleft=100\ntop=100\nwidth=400\nheight=50\n");
    // Moved by the window manager: the file does not know this position.
    Xdotool({"windowmove", std::to_string(window), "222", "333"});
    ASSERT_TRUE(WaitUntil([&] { return Geometry() == XDesktop::Rect{222, 333, 400, 50}; }));

    c.close(*this);
    EXPECT_EQ(WaitExit(), 0);
    EXPECT_EQ(Get("left"), "222");
    EXPECT_EQ(Get("top"), "333");
    EXPECT_EQ(Get("width"), "400");
    EXPECT_EQ(Get("height"), "50");
  }
}

// A malformed back colour is shown, naming where it stands, and takes its default, white;
// everything else comes from the file: the window stands there, in the text colour it
// could read, and scrolls while the box is open. Its geometry is saved on close as usual.
TEST_F(DrawTest, malformed_colour_names_its_key_and_file_and_the_rest_of_the_start_goes_on) {
  section = "WINDOW0";
  ini = dir.Write("zentaline.ini", std::string("[WINDOW0]\nbackcolor=red\nfontcolor=") +
                                       kTextSetting + "\nfontname=DejaVu Sans\nfontsize=20\n"
                                       "fixedtext=Zentaline\nleft=77\ntop=88\nwidth=400\n"
                                       "drawinterval=20\nmovepix=3\n");
  draw = Child::Start({bin("draw"), "0"}, {.env = {"ZENTALINE_INI=" + ini}});

  // The box is open; the window behind it already stands where the file says, white.
  xcb_window_t box = 0;
  ASSERT_TRUE(WaitUntil([&] {
    for (xcb_window_t w : x.WindowsOfPid(static_cast<std::uint32_t>(draw->pid())))
      if (x.Title(w) == "Zentaline Draw" && x.Mapped(w)) box = w;
    return box != 0;
  }, 20s)) << draw->Errors();
  const std::vector<xcb_window_t> caption = x.FindWindows("Zentaline Draw (0)");
  ASSERT_EQ(caption.size(), 1u);
  window = caption[0];
  ASSERT_TRUE(WaitUntil([&] { return x.Mapped(window); }));
  const auto geometry = Geometry();
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->x, 77);
  EXPECT_EQ(geometry->y, 88);
  EXPECT_EQ(geometry->width, 400);
  std::optional<QRect> first, moved;
  EXPECT_TRUE(WaitUntil([&] {
    const QImage shot = Shot();
    moved = BoundingBox(shot, kText);
    if (!first) first = moved;
    return CountPixels(shot, qRgb(255, 255, 255)) > shot.width() * shot.height() / 2 && first &&
           moved && moved->left() != first->left();
  })) << "white, with text that moves";

  // Its text, then where the value stands; the same on standard error.
  EXPECT_NE(draw->Errors().find("'red' は整数ではありません。\nセクション [WINDOW0]、キー backcolor、"
                                "設定ファイル " + ini + "\n"),
            std::string::npos)
      << draw->Errors();

  Xdotool({"windowactivate", "--sync", std::to_string(box)});
  Xdotool({"key", "Return"});
  ASSERT_TRUE(WaitUntil([&] { return !x.Mapped(box); }));
  Send({"1"});
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_EQ(Get("left"), "77");
  EXPECT_EQ(Get("top"), "88");
  EXPECT_EQ(Get("width"), "400");
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Numbers that are none or lie outside their key's range are told, all in one box, each
// naming where it stands, and the window goes on with what the key says: the desktop's
// width for a negative one, the default size, direction and step.
TEST_F(DrawTest, bad_numbers_are_told_in_one_box_and_the_window_goes_on_with_their_defaults) {
  Start("fixedtext=Zentaline\nwidth=-100\nfontsize=0\nscrolldir=7\nmovepix=abc\n"
        "drawinterval=5\n");
  DismissBox(x, draw->pid());
  const std::string where = "\nセクション [WINDOW0]、キー ";
  const std::string file = "、設定ファイル " + ini + "\n";
  const std::string errors = draw->Errors();
  // In the order the start reads them: the font first, then the scrolling and the size.
  EXPECT_NE(errors.find("'0' は範囲（1～1638）の外です。既定値 12 を使います。" + where + "fontsize" +
                        file + "\n'7' は範囲（0～3）の外です。既定値 0 を使います。" + where +
                        "scrolldir" + file + "\n'abc' は整数ではありません。" + where + "movepix" +
                        file + "\n'-100' は範囲（0～32767）の外です。最も近い 0 を使います。" +
                        where + "width" + file),
            std::string::npos)
      << errors;
  const auto geometry = Geometry();
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, x.Geometry(x.root())->width) << "the desktop's width";
  EXPECT_GT(geometry->height, 10) << "a 12-point font's height";
  std::optional<QRect> first, moved;
  EXPECT_TRUE(WaitUntil([&] {
    moved = BoundingBox(Shot(), kText);
    if (!first) first = moved;
    return first && moved && moved->left() < first->left();
  })) << "the text moves left";
  Send({"1"});
  EXPECT_EQ(WaitExit(), 0);
}

// A malformed value is told once: reloads that find it as it was say nothing more, also
// while its box still stands; a new text of it is told again, quoted as it stands.
TEST_F(DrawTest, a_malformed_value_is_told_again_only_when_its_text_changes) {
  Start("fixedtext=Zentaline\n");
  Set("backcolor", "red");
  Send({"2"});
  const std::string red = "'red' は整数ではありません。\nセクション [WINDOW0]、キー backcolor";
  ASSERT_TRUE(WaitUntil([&] { return Count(draw->Errors(), red) == 1; })) << draw->Errors();
  Set("movepix", "2");
  Send({"2"});
  Set("fixedtext", "edited");
  Send({"2", "0"});
  Set("backcolor", "blue");
  Send({"2"});
  // The loads come in order: once blue is told, the loads before it have been made.
  EXPECT_TRUE(WaitUntil([&] { return Count(draw->Errors(), "'blue' は整数ではありません。") == 1; }))
      << draw->Errors();
  EXPECT_EQ(Count(draw->Errors(), red), 1) << draw->Errors();
  EXPECT_EQ(Count(draw->Errors(), "0xred"), 0);
  Send({"1"});
  EXPECT_EQ(WaitExit(), 0);
}

TEST_F(DrawTest, failed_geometry_write_is_shown_and_the_window_closes) {
  // A settings file in a directory that does not exist: every read gives its default, the
  // write at close fails.
  ini = dir.File("no such directory/zentaline.ini");
  draw = Child::Start({bin("draw"), "0"}, {.env = {"ZENTALINE_INI=" + ini}});
  ASSERT_TRUE(WaitUntil([&] {
    const auto found = x.FindWindows("Zentaline Draw (0)");
    return found.size() == 1 && x.Mapped(found[0]);
  }, 20s)) << draw->Errors();

  Send({"1"});
  DismissBox(x, draw->pid());
  EXPECT_EQ(WaitExit(), 0);
}

TEST_F(DrawTest, extreme_settings_leave_the_window_running_and_closable) {
  const char* cases[] = {
      "movepix=2147483647\nleft=2147483647\ntop=-2147483648\n",
      "movepix=-2147483648\nscrolldir=-7\n",
      "width=-5\nheight=-7\nscrolldir=3\n",
      "fontsize=0\n",
      "fontsize=-20\nscrolldir=2\n",
      "fontsize=3000\nfixedtext=WWWWWWWW\n",
      "drawinterval=-1\nthreadpri=999\nlinechgcount=-5\nchginterval=2147483647\n",
      "scrolldir=7\nfontstylebold=1\nfontstyleitalic=1\nfontstyleunderline=1\n",
      "filename=/\n",
      "filename=/dev/zero\nscrolldir=2\n",
  };
  for (const char* keys : cases) {
    SCOPED_TRACE(keys);
    Start(std::string("fixedtext=Zentaline\n") + keys);
    Send({"0", "2", "1"});
    EXPECT_EQ(WaitExit(), 0);
  }
}

// Presses at (fromX, fromY), moves by (dx, dy) in two steps and lets go. Where the window
// manager takes the drag, the motion waits for its grab: before it, motion moves nothing.
void DragBy(XDesktop& x, bool windowManagerTakesIt, int fromX, int fromY, int dx, int dy) {
  Xdotool({"mousemove", std::to_string(fromX), std::to_string(fromY)});
  Xdotool({"mousedown", "1"});
  if (windowManagerTakesIt) {
    EXPECT_TRUE(WaitUntil([&] { return x.KeyboardGrabbed(); }))
        << "the window manager did not take the drag";
  }
  Xdotool({"mousemove", std::to_string(fromX + dx / 2), std::to_string(fromY + dy / 2)});
  Xdotool({"mousemove", std::to_string(fromX + dx), std::to_string(fromY + dy)});
  Xdotool({"mouseup", "1"});
}

TEST_F(DrawTest, dragging_moves_and_pressing_at_an_edge_resizes) {
  bool windowManagerMoves = true;
  auto drag = [&](int fromX, int fromY, int dx, int dy) {
    DragBy(x, windowManagerMoves, fromX, fromY, dx, dy);
  };
  for (const bool byWindowManager : {true, false}) {
    windowManagerMoves = byWindowManager;
    SCOPED_TRACE(windowManagerMoves ? "moved by the window manager" : "moved by the window");
    std::optional<WithoutMoveResizeSupport> without;
    if (!windowManagerMoves) without.emplace(x);
    Start("fixedtext=Zentaline\nscrolldir=2\nleft=300\ntop=300\nwidth=400\nheight=100\n");

    drag(500, 350, 60, 40);
    EXPECT_TRUE(WaitUntil([&] { return Geometry() == XDesktop::Rect{360, 340, 400, 100}; }))
        << Geometry()->x << "," << Geometry()->y;

    // x = 1 in the window: its left edge follows the pointer, the right edge stays.
    drag(361, 390, -40, 0);
    EXPECT_TRUE(WaitUntil([&] { return Geometry() == XDesktop::Rect{320, 340, 440, 100}; }))
        << Geometry()->x << " " << Geometry()->width;
    draw->Kill();
  }
}

// A one-line window's height follows its text: its top and bottom edges move it as its
// inside does, and its left and right edges resize it.
TEST_F(DrawTest, a_one_line_window_resizes_only_from_its_sides) {
  bool windowManagerMoves = true;
  auto drag = [&](int fromX, int fromY, int dx, int dy) {
    DragBy(x, windowManagerMoves, fromX, fromY, dx, dy);
  };
  for (const bool byWindowManager : {true, false}) {
    windowManagerMoves = byWindowManager;
    SCOPED_TRACE(windowManagerMoves ? "moved by the window manager" : "moved by the window");
    std::optional<WithoutMoveResizeSupport> without;
    if (!windowManagerMoves) without.emplace(x);
    Start("fixedtext=Zentaline\nleft=300\ntop=300\nwidth=400\n");
    const int height = Geometry()->height;
    ASSERT_GT(height, 10);

    drag(500, 300 + height - 2, 0, 40);  // the bottom edge
    EXPECT_TRUE(WaitUntil([&] { return Geometry() == XDesktop::Rect{300, 340, 400, height}; }))
        << Geometry()->y << " " << Geometry()->height;
    drag(500, 341, 30, -40);  // the top edge
    EXPECT_TRUE(WaitUntil([&] { return Geometry() == XDesktop::Rect{330, 300, 400, height}; }))
        << Geometry()->y << " " << Geometry()->height;
    drag(729, 300 + height / 2, 40, 0);  // the right edge
    EXPECT_TRUE(WaitUntil([&] { return Geometry() == XDesktop::Rect{330, 300, 440, height}; }))
        << Geometry()->x << " " << Geometry()->width;
    draw->Kill();
  }
}

}  // namespace
}  // namespace zentaline::test
