// The X helpers against real windows on the virtual desktop: what they report must be what
// the window manager and the screen show, since every desktop test judges by them.
#include "test_support.h"
#include "x_desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentaline::test {
namespace {

const QRgb kGridLine = qRgb(0x20, 0x40, 0xc0);
const QRgb kGridBackground = qRgb(0xe0, 0xc0, 0x20);

struct Shown {
  Child child;
  xcb_window_t window = 0;
};

// Starts control_window and waits until the window manager manages its window.
Shown ShowWindow(XDesktop& x, const std::vector<std::string>& args) {
  std::vector<std::string> argv{tool("control_window")};
  argv.insert(argv.end(), args.begin(), args.end());
  Shown shown{Child::Start(argv)};
  std::vector<xcb_window_t> windows;
  const bool found = WaitUntil([&] {
    windows = x.FindWindows(args.back());
    return windows.size() == 1 && x.Mapped(windows[0]) && x.FrameExtents(windows[0]);
  });
  EXPECT_TRUE(found) << "no window '" << args.back() << "': " << shown.child.Errors();
  if (found) shown.window = windows[0];
  return shown;
}

TEST(x_desktop, reads_what_the_window_manager_made_of_a_window) {
  XDesktop x;
  const std::string title = "x helpers \xe6\x97\xa5\xe6\x9c\xac";  // UTF-8 beyond Latin-1
  Shown framed = ShowWindow(x, {title});
  Shown frameless = ShowWindow(x, {"--frameless", "x helpers frameless"});
  ASSERT_TRUE(framed.window && frameless.window);

  EXPECT_EQ(x.Title(framed.window), title);
  EXPECT_EQ(x.Pid(framed.window), static_cast<std::uint32_t>(framed.child.pid()));
  EXPECT_EQ(x.WindowsOfPid(static_cast<std::uint32_t>(frameless.child.pid())),
            std::vector<xcb_window_t>{frameless.window});

  // Geometry is the client area in root coordinates: inside the frame, whose extents the
  // window manager announced, and of the size the program asked for.
  const XDesktop::Rect area = x.Geometry(framed.window).value();
  const XDesktop::Extents frame = x.FrameExtents(framed.window).value();
  EXPECT_EQ(area.width, 320);
  EXPECT_EQ(area.height, 120);
  EXPECT_GT(frame.top, 0u);
  EXPECT_GE(area.y, static_cast<int>(frame.top));
  EXPECT_TRUE(x.Decorated(framed.window));
  EXPECT_FALSE(x.Decorated(frameless.window));

  // Asking the window manager to keep it above shows in _NET_WM_STATE.
  EXPECT_FALSE(x.HasState(framed.window, "_NET_WM_STATE_ABOVE"));
  xcb_client_message_event_t above{};
  above.response_type = XCB_CLIENT_MESSAGE;
  above.format = 32;
  above.window = framed.window;
  above.type = x.Atom("_NET_WM_STATE");
  above.data.data32[0] = 1;  // add
  above.data.data32[1] = x.Atom("_NET_WM_STATE_ABOVE");
  xcb_send_event(x.connection(), 0, x.root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&above));
  x.Sync();
  EXPECT_TRUE(WaitUntil([&] { return x.HasState(framed.window, "_NET_WM_STATE_ABOVE"); }));

  // The screenshot shows the window's own background over its area (once it has painted).
  QImage shot;
  EXPECT_TRUE(WaitUntil([&] {
    shot = x.Grab(area);
    return shot.size() == QSize(320, 120) && CountPixels(shot, shot.pixel(160, 60)) == 320 * 120;
  }));
  EXPECT_EQ(CountPixels(shot, kGridBackground, 8), 0);
  EXPECT_EQ(CountPixels(shot, kGridLine, 8), 0);
}

TEST(x_desktop, grabs_the_root_pattern_pixel_exactly) {
  XDesktop x;
  // The top left corner of the desktop is never covered: the tray sits bottom right.
  const QImage corner = x.Grab({0, 0, 16, 16});
  ASSERT_EQ(corner.size(), QSize(16, 16));
  // Lines on rows 0 and 8 and on columns 0 and 8: 2*16 + 2*14 pixels.
  EXPECT_EQ(CountPixels(corner, kGridLine), 60);
  EXPECT_EQ(CountPixels(corner, kGridBackground), 256 - 60);
  EXPECT_EQ(corner.pixel(0, 0), kGridLine);
  EXPECT_EQ(corner.pixel(1, 1), kGridBackground);

  // A rectangle reaching past the screen is clipped to it.
  const XDesktop::Rect screen = x.ScreenSize();
  EXPECT_EQ(x.Grab({screen.width - 4, -3, 10, 10}).size(), QSize(4, 7));
  EXPECT_TRUE(x.Grab({screen.width, 0, 10, 10}).isNull());

  EXPECT_EQ(CountDifferentPixels(corner, x.Grab({8, 8, 16, 16})), 0) << "the grid repeats";
  // Shifted by one column: the lines of columns 0 and 8 move to 7 and 15 on 14 rows.
  EXPECT_EQ(CountDifferentPixels(corner, x.Grab({1, 0, 16, 16})), 4 * 14);
  EXPECT_EQ(CountDifferentPixels(corner, x.Grab({0, 0, 8, 8})), -1);
}

TEST(x_desktop, closes_windows_as_the_window_manager_does) {
  XDesktop x;
  Shown byManager = ShowWindow(x, {"close by window manager"});
  Shown byMessage = ShowWindow(x, {"--frameless", "close by message"});
  ASSERT_TRUE(byManager.window && byMessage.window);

  x.Close(byManager.window);
  x.SendDeleteWindow(byMessage.window);
  for (Shown* s : {&byManager, &byMessage}) {
    const std::optional<ExitStatus> status = s->child.Wait();
    ASSERT_TRUE(status) << "the window was not closed";
    EXPECT_EQ(status->exitCode, 0);
  }
  EXPECT_TRUE(WaitUntil([&] { return x.FindWindows("close by window manager").empty(); }));
}

TEST(x_desktop, sees_the_tray_and_no_compositor) {
  XDesktop x;
  EXPECT_TRUE(x.SelectionOwner("_NET_SYSTEM_TRAY_S0"));
  EXPECT_FALSE(x.SelectionOwner("_NET_WM_CM_S0"));
}

}  // namespace
}  // namespace zentaline::test
