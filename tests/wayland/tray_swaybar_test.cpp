// The controller's tray icon in swaybar on a headless sway with XWayland
// (scripts/wayland-desktop --xwayland --bar): swaybar shows the icon's picture, and its
// right button opens the tray menu (an X window of XWayland) where swaybar asks, which is
// where the pointer is, not where XWayland last saw the pointer.

#include <gtest/gtest.h>

#include <QRect>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "test_support.h"
#include "wayland_desktop.h"
#include "x_desktop.h"

namespace zentaline::test {
namespace {

// The icon's tile colour; swaybar's bar is black and the desktop yellow.
bool IconBlue(QRgb pixel) {
  return std::abs(qRed(pixel) - 0x20) <= 8 && std::abs(qGreen(pixel) - 0x40) <= 8 &&
         std::abs(qBlue(pixel) - 0xc0) <= 8;
}

TEST(tray_swaybar, the_right_button_opens_the_menu_where_swaybar_asks) {
  // The seat keeps this pointer throughout, so that no pointer goes away over the bar.
  Child holder = Child::Start({tool("wayland_pointer"), "1280", "1024"});
  ASSERT_TRUE(WaitUntil([&] { return holder.Output() == "ready\n"; }, 20s)) << holder.Errors();
  TempDir dir;
  const std::string ini = dir.Write("zentaline.ini", "[SYSTEM]\nchildcount=0\n");
  Child controller = Child::Start({bin("controller")}, {.env = {"ZENTALINE_INI=" + ini}});

  // The bar runs along the top of the output.
  const QRect bar(0, 0, 1280, 40);
  std::optional<QRect> icon;
  ASSERT_TRUE(WaitUntil([&] {
    icon = PixelBox(WaylandShot(), bar, IconBlue);
    return icon && icon->width() >= 8 && icon->height() >= 8;
  }, 20s)) << controller.Errors();

  XDesktop x;
  const QPoint click = icon->center();
  const RunResult r = zentaline::test::Run({tool("wayland_pointer"), "1280", "1024",
                           std::to_string(click.x()) + "," + std::to_string(click.y()),
                           "right-down", "right-up"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The menu's corner at the click, moved left as far as it must to stay on the output.
  std::optional<XDesktop::Rect> menu;
  EXPECT_TRUE(WaitUntil([&] {
    const xcb_window_t popup = x.Popup(controller.pid());
    menu = popup != 0 ? x.Geometry(popup) : std::nullopt;
    return menu && menu->y == click.y() && menu->x <= click.x() &&
           menu->x + menu->width >= click.x() && menu->x + menu->width <= 1280;
  }, 20s)) << "click at " << click.x() << "," << click.y() << "; menu at "
           << (menu ? std::to_string(menu->x) + "," + std::to_string(menu->y) : "none");

  controller.Signal(SIGTERM);
  const std::optional<ExitStatus> status = controller.Wait(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exitCode, 0);
}

}  // namespace
}  // namespace zentaline::test
