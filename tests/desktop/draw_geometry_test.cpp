// The caption window keeps the place, size and look the user gave it: size changes that
// rendering makes leave it where it stands (also past a screen edge), a place the window
// manager imposed is not saved, a reload during a drag, a click that is no drag, and scale
// factors in the environment.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "draw_fixture.h"

namespace zentaline::test {
namespace {

// Closes the window with code 1 and expects the place of `saved` in its section, and its
// size keys as they were: nobody resized the window.
void ExpectSaved(DrawTest& t, const XDesktop::Rect& saved) {
  const std::string width = t.Get("width");
  const std::string height = t.Get("height");
  t.Send({"1"});
  ASSERT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(t.Get("left"), std::to_string(saved.x));
  EXPECT_EQ(t.Get("top"), std::to_string(saved.y));
  EXPECT_EQ(t.Get("width"), width);
  EXPECT_EQ(t.Get("height"), height);
}

// Waits until the window's geometry satisfies `wanted` and has stayed so for a moment.
bool Settles(DrawTest& t, const std::function<bool(const XDesktop::Rect&)>& wanted) {
  return WaitUntil([&] {
    const auto first = t.Geometry();
    if (!first || !wanted(*first)) return false;
    std::this_thread::sleep_for(300ms);
    return t.Geometry() == first;
  });
}

TEST_F(DrawTest, size_changes_of_rendering_keep_the_window_where_it_stands) {
  struct Case {
    const char* name;
    std::string keys;
    // Done once the window is shown: moves by the user, edits, control codes.
    std::function<void(DrawTest&)> act;
    int left, top;                              // where the window must stand afterwards
    std::function<bool(int width, int height)> size;  // the size it must have
  };
  const std::string lines = dir.File("lines.txt");
  const Case cases[] = {
      // A larger font makes the window taller, and only that: where it was put, or where
      // the user moved it.
      {"code 0", "fixedtext=Alpha\nleft=100\ntop=100\nwidth=400\nfontsize=12\n",
       [](DrawTest& t) {
         t.Set("fontsize", "20");
         t.Send({"0"});
       },
       100, 100, [](int w, int h) { return w == 400 && h > 25; }},
      {"code 0 after a move", "fixedtext=Alpha\nleft=100\ntop=100\nwidth=400\nfontsize=12\n",
       [](DrawTest& t) {
         Xdotool({"windowmove", std::to_string(t.window), "150", "170"});
         ASSERT_TRUE(Settles(t, [](const XDesktop::Rect& r) { return r.x == 150; }));
         t.Set("fontsize", "20");
         t.Send({"0"});
       },
       150, 170, [](int w, int h) { return w == 400 && h > 25; }},
      {"code 2", "fixedtext=Alpha\nleft=100\ntop=100\nwidth=400\nfontsize=12\n",
       [](DrawTest& t) {
         t.Set("fontsize", "20");
         t.Send({"2"});
       },
       100, 100, [](int w, int h) { return w == 400 && h > 25; }},
      // A vertical window that a reloaded text widens, with no message at all.
      {"text reload widens",
       "scrolldir=2\nleft=100\ntop=100\nwidth=40\nheight=200\nchginterval=1\nfilename=" +
           lines + "\n",
       [](DrawTest& t) { t.dir.Write("lines.txt", "A much wider line than before\n"); },
       100, 100, [](int w, int h) { return w > 100 && h == 200; }},
      // Growing past the right edge of the 1280-wide screen.
      {"width past the edge", "fixedtext=Alpha\nscrolldir=3\nleft=600\ntop=100\nwidth=200\n"
                              "height=300\n",
       [](DrawTest& t) {
         t.Set("width", "1000");
         t.Send({"2"});
       },
       600, 100, [](int w, int h) { return w == 1000 && h == 300; }},
      // Growing past the bottom edge of the 1024-high screen.
      {"height past the edge", "fixedtext=Alpha\nleft=100\ntop=950\nwidth=400\nfontsize=12\n",
       [](DrawTest& t) {
         t.Set("fontsize", "100");
         t.Send({"0"});
       },
       100, 950, [](int, int h) { return h > 100; }},
  };
  for (const bool compositor : {false, true}) {
    std::optional<Child> xcompmgr;
    if (compositor) xcompmgr = Child::Start({"xcompmgr"});
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (compositor ? ", compositor" : ""));
      dir.Write("lines.txt", "A\n");
      Start(c.keys);
      c.act(*this);

      EXPECT_TRUE(Settles(*this, [&](const XDesktop::Rect& r) { return c.size(r.width, r.height); }))
          << Geometry()->width << "x" << Geometry()->height;
      const XDesktop::Rect now = *Geometry();
      EXPECT_EQ(now.x, c.left);
      EXPECT_EQ(now.y, c.top);
      ExpectSaved(*this, now);
    }
    if (xcompmgr) xcompmgr->Signal(SIGTERM);
  }
}

// The window manager keeps a window on the 1280x1024 screen as it maps it: one that lies
// off the screen is pulled onto it, one that rendering widened past the edge pushed back.
// Nobody moved it, so it saves what it loaded (and the width its text needs).
TEST_F(DrawTest, a_window_nobody_moved_saves_what_it_loaded) {
  struct Case {
    const char* why;
    std::string keys;
    XDesktop::Rect saved;
  };
  const Case cases[] = {
      {"right of the screen", "fixedtext=Alpha\nleft=1400\ntop=100\nwidth=300\nheight=50\n",
       {1400, 100, 300, 50}},
      {"below the screen", "fixedtext=Alpha\nleft=100\ntop=1100\nwidth=300\nheight=50\n",
       {100, 1100, 300, 50}},
      {"mostly left of the screen", "fixedtext=Alpha\nleft=-500\ntop=100\nwidth=300\nheight=50\n",
       {-500, 100, 300, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Start("scrolldir=2\n" + c.keys);
    ExpectSaved(*this, c.saved);
  }
}

// Sizes nobody changed are written back as the file had them: the desktop's width (0) and
// the text's height (no key) stay so, and a vertical window that its text widens keeps the
// width it was given; a size somebody changed is written as the window has it.
TEST_F(DrawTest, sizes_nobody_changed_keep_the_keys_as_the_file_had_them) {
  struct Case {
    const char* name;
    std::string keys;
    std::function<void(DrawTest&)> act;
    std::function<std::string(const XDesktop::Rect&)> width, height;  // saved, from the window
  };
  const auto as = [](const char* text) {
    return [text](const XDesktop::Rect&) { return std::string(text); };
  };
  const auto windowWidth = [](const XDesktop::Rect& r) { return std::to_string(r.width); };
  const auto windowHeight = [](const XDesktop::Rect& r) { return std::to_string(r.height); };
  const Case cases[] = {
      {"automatic width and height", "fixedtext=Alpha\nleft=100\ntop=100\nwidth=0\n",
       [](DrawTest&) {}, as("0"), as("<missing>")},
      {"widened by its text", "fixedtext=A much wider line\nscrolldir=2\nleft=100\ntop=100\n"
                              "width=40\nheight=200\n",
       [](DrawTest&) {}, as("40"), as("200")},
      {"moved, not resized", "fixedtext=Alpha\nleft=100\ntop=100\nwidth=0\n",
       [](DrawTest& t) {
         Xdotool({"windowmove", std::to_string(t.window), "150", "170"});
         ASSERT_TRUE(Settles(t, [](const XDesktop::Rect& r) { return r.x == 150; }));
       },
       as("0"), as("<missing>")},
      {"resized by another program", "fixedtext=Alpha\nscrolldir=2\nleft=100\ntop=100\n"
                                     "width=300\n",
       [](DrawTest& t) {
         Xdotool({"windowsize", std::to_string(t.window), "500", "80"});
         ASSERT_TRUE(Settles(t, [](const XDesktop::Rect& r) { return r.width == 500; }));
       },
       windowWidth, windowHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.keys);
    c.act(*this);
    const XDesktop::Rect stood = *Geometry();
    Send({"1"});
    ASSERT_EQ(WaitExit(), 0);
    EXPECT_EQ(Get("left"), std::to_string(stood.x));
    EXPECT_EQ(Get("top"), std::to_string(stood.y));
    EXPECT_EQ(Get("width"), c.width(stood));
    EXPECT_EQ(Get("height"), c.height(stood));
  }
}

// A hand edit of a key that is no geometry key leaves a window the user moved where it
// stands; an edit of a geometry key puts it where the file says.
TEST_F(DrawTest, an_edit_of_other_keys_keeps_a_drag) {
  Start("fixedtext=Alpha\nleft=100\ntop=200\nwidth=400\n");
  Xdotool({"windowmove", std::to_string(window), "100", "400"});
  ASSERT_TRUE(Settles(*this, [](const XDesktop::Rect& r) { return r.y == 400; }));
  Set("movepix", "2");
  Send({"2"});
  Set("fontsize", "14");
  Send({"2"});
  // The second edit has shown (the new height), and the window stands where it was moved.
  EXPECT_TRUE(Settles(*this, [&](const XDesktop::Rect& r) { return r.height > 20; }));
  EXPECT_EQ(Geometry()->y, 400);
  Set("width", "500");
  Send({"2"});
  EXPECT_TRUE(Settles(*this, [](const XDesktop::Rect& r) {
    return r.x == 100 && r.y == 200 && r.width == 500;
  })) << Geometry()->x << "," << Geometry()->y << " " << Geometry()->width;
  Xdotool({"windowmove", std::to_string(window), "100", "400"});
  ASSERT_TRUE(Settles(*this, [](const XDesktop::Rect& r) { return r.y == 400; }));
  Set("movepix", "3");
  Send({"2"});
  Send({"1"});
  ASSERT_EQ(WaitExit(), 0);
  EXPECT_EQ(Get("top"), "400");
  EXPECT_EQ(Get("width"), "500");
}

// A vertical window that its text widens past the right edge of the 1280-wide screen is
// shown within it; the place it was given is what it keeps.
TEST_F(DrawTest, a_window_widened_past_its_monitor_is_shown_within_it) {
  Start("fixedtext=A line wide enough to pass the right edge of the screen\nscrolldir=2\n"
        "left=1000\ntop=100\nwidth=100\nheight=300\nfontsize=30\n");
  EXPECT_TRUE(Settles(*this, [](const XDesktop::Rect& r) {
    return r.width > 280 && r.x + r.width == 1280 && r.y == 100;
  })) << Geometry()->x << " " << Geometry()->width;
  Send({"1"});
  ASSERT_EQ(WaitExit(), 0);
  EXPECT_EQ(Get("left"), "1000");
  EXPECT_EQ(Get("width"), "100");
}

// A size larger than the screen is cut to it and the text goes on; a mended size puts the
// window where the file says again.
TEST_F(DrawTest, a_huge_size_is_cut_to_the_screen_and_a_mended_one_shows_at_its_place) {
  Start("fixedtext=Alpha Beta Gamma\nleft=100\ntop=200\nwidth=30000\nmovepix=4\n"
        "drawinterval=10\n");
  EXPECT_TRUE(Settles(*this, [](const XDesktop::Rect& r) {
    return r.width == 1280 && r.x == 100 && r.y == 200;
  })) << Geometry()->x << " " << Geometry()->width;
  std::optional<QRect> first;
  ASSERT_TRUE(WaitUntil([&] { return (first = BoundingBox(Shot(), kText)).has_value(); }))
      << "no text";
  EXPECT_TRUE(WaitUntil([&] {
    const std::optional<QRect> now = BoundingBox(Shot(), kText);
    return now && now->left() != first->left();
  })) << "the text stands still";
  Set("width", "800");
  Send({"2"});
  EXPECT_TRUE(Settles(*this, [](const XDesktop::Rect& r) {
    return r.width == 800 && r.x == 100 && r.y == 200;
  })) << Geometry()->x << " " << Geometry()->width;
}

// Minimized by the window manager (its window unmapped), it still stands where it stood:
// a close then saves that place, not where an unmapped window seems to be.
TEST_F(DrawTest, a_minimized_window_saves_where_it_stood) {
  Start("fixedtext=Alpha\nleft=300\ntop=200\nwidth=400\n");
  ASSERT_TRUE(Settles(*this, [](const XDesktop::Rect& r) { return r.x == 300 && r.y == 200; }));
  const XDesktop::Rect stood = *Geometry();
  Xdotool({"windowminimize", std::to_string(window)});
  ASSERT_TRUE(WaitUntil([&] { return !x.Mapped(window); }));
  ExpectSaved(*this, stood);
}

TEST_F(DrawTest, code_0_during_a_drag_follows_the_pointer_and_takes_the_new_height) {
  // The height the window gets at font size 20, from a reload outside any drag.
  Start("fixedtext=Alpha\nleft=300\ntop=300\nwidth=400\nfontsize=20\n");
  const int height20 = Geometry()->height;
  const int height12 = [&] {
    Set("fontsize", "12");
    Send({"0"});
    EXPECT_TRUE(Settles(*this, [&](const XDesktop::Rect& r) { return r.height < height20; }));
    return Geometry()->height;
  }();
  draw->Kill();

  for (const bool windowManagerMoves : {true, false}) {
    SCOPED_TRACE(windowManagerMoves ? "moved by the window manager" : "moved by the window");
    std::optional<WithoutMoveResizeSupport> without;
    if (!windowManagerMoves) without.emplace(x);
    Start("fixedtext=Alpha\nleft=300\ntop=300\nwidth=400\nfontsize=12\n");
    ASSERT_EQ(Geometry(), (XDesktop::Rect{300, 300, 400, height12}));

    Xdotool({"mousemove", "500", "305"});
    Xdotool({"mousedown", "1"});
    // Motion before the window manager has taken the drag does not move the window.
    if (windowManagerMoves) {
      EXPECT_TRUE(WaitUntil([&] { return x.KeyboardGrabbed(); }))
          << "the window manager did not take the drag";
    }
    Xdotool({"mousemove", "515", "315"});
    Xdotool({"mousemove", "530", "325"});
    EXPECT_TRUE(Settles(*this, [](const XDesktop::Rect& r) { return r.x == 330 && r.y == 320; }));

    Set("fontsize", "20");
    Send({"0"});
    // However the reload lands, the window stays under the pointer.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Geometry()->x, 330);
    EXPECT_EQ(Geometry()->y, 320);

    Xdotool({"mousemove", "545", "335"});
    Xdotool({"mousemove", "560", "345"});
    EXPECT_TRUE(Settles(*this, [](const XDesktop::Rect& r) { return r.x == 360 && r.y == 340; }))
        << Geometry()->x << "," << Geometry()->y;
    Xdotool({"mouseup", "1"});

    const XDesktop::Rect expected{360, 340, 400, height20};
    EXPECT_TRUE(Settles(*this, [&](const XDesktop::Rect& r) { return r == expected; }))
        << Geometry()->x << "," << Geometry()->y << " " << Geometry()->width << "x"
        << Geometry()->height;
    ExpectSaved(*this, expected);
  }
}

TEST_F(DrawTest, click_without_motion_neither_moves_nor_resizes) {
  struct Case {
    const char* name;
    int atX;  // in the window
  };
  const Case cases[] = {{"inside", 100}, {"at the left edge", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start("fixedtext=Alpha\nscrolldir=2\nleft=300\ntop=300\nwidth=400\nheight=100\n");
    const XDesktop::Rect before = *Geometry();
    // Press and release in one go, as a tap or a synthetic click sends them.
    Xdotool({"mousemove", std::to_string(300 + c.atX), "350", "click", "1"});
    std::this_thread::sleep_for(300ms);
    Xdotool({"mousemove", "600", "500"});
    Xdotool({"mousemove", "650", "550"});
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Geometry(), before);
    ExpectSaved(*this, before);
  }
}

TEST_F(DrawTest, scale_factors_in_the_environment_leave_settings_in_screen_pixels) {
  const char* variables[] = {"QT_SCALE_FACTOR=2", "QT_SCREEN_SCALE_FACTORS=2"};
  for (const char* variable : variables) {
    SCOPED_TRACE(variable);
    Start("fixedtext=Alpha\nscrolldir=2\nleft=80\ntop=160\nwidth=900\nheight=60\nmovepix=1\n",
          "0", {variable});
    const XDesktop::Rect configured{80, 160, 900, 60};
    EXPECT_EQ(Geometry(), configured);
    ExpectSaved(*this, configured);
  }
}


// A block window is at least as wide as its widest line: a drag of its right edge far past
// that line stops there while the button is still down, and that is the width it saves; a
// drag wider widens it as before.
TEST_F(DrawTest, a_block_window_is_dragged_no_narrower_than_its_widest_line) {
  constexpr char kKeys[] = "fixedtext=Zentaline\nscrolldir=2\nleft=300\ntop=300\nheight=100\n";
  // The widest line's width: what a window given almost none opens with.
  Start(std::string(kKeys) + "width=1\n");
  ASSERT_TRUE(Settles(*this, [](const XDesktop::Rect& r) { return r.width > 1; }));
  const int widest = Geometry()->width;
  ASSERT_LT(widest, 300);
  draw->Kill();

  struct Case {
    const char* why;
    int dx;
    int width;
  };
  const Case cases[] = {{"narrower, far past the line", -390, widest}, {"wider", 60, 460}};
  for (const bool windowManagerMoves : {true, false}) {
    SCOPED_TRACE(windowManagerMoves ? "resized by the window manager" : "resized by the window");
    std::optional<WithoutMoveResizeSupport> without;
    if (!windowManagerMoves) without.emplace(x);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.why);
      Start(std::string(kKeys) + "width=400\n");
      // x = 398 in the window: its right edge.
      Xdotool({"mousemove", "698", "350"});
      Xdotool({"mousedown", "1"});
      if (windowManagerMoves) {
        EXPECT_TRUE(WaitUntil([&] { return x.KeyboardGrabbed(); }))
            << "the window manager did not take the drag";
      }
      Xdotool({"mousemove", std::to_string(698 + c.dx / 2), "350"});
      Xdotool({"mousemove", std::to_string(698 + c.dx), "350"});
      EXPECT_TRUE(Settles(*this, [&](const XDesktop::Rect& r) { return r.width == c.width; }))
          << "held: " << Geometry()->width;
      Xdotool({"mouseup", "1"});
      const XDesktop::Rect expected{300, 300, c.width, 100};
      EXPECT_TRUE(Settles(*this, [&](const XDesktop::Rect& r) { return r == expected; }))
          << "released: " << Geometry()->x << " " << Geometry()->width;
      Send({"1"});
      ASSERT_EQ(WaitExit(), 0);
      EXPECT_EQ(Get("width"), std::to_string(c.width));
    }
  }
}

}  // namespace
}  // namespace zentaline::test
