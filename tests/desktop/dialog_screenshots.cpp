// Pictures of the tray menu, the about box, an error box, the settings dialog, its font
// chooser and its colour chooser as the tray program shows them on a virtual desktop,
// saved as PNG files into
// $ZENTALINE_SCREENSHOT_DIR (scripts/dialog-screenshots runs this).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "dialog_fixture.h"
#include "ini_file.h"

using namespace zentaline::test;

namespace {

// The window with the frame the window manager drew around it.
void Save(XDesktop& x, xcb_window_t window, const std::string& name) {
  const char* dir = std::getenv("ZENTALINE_SCREENSHOT_DIR");
  ASSERT_NE(dir, nullptr) << "ZENTALINE_SCREENSHOT_DIR is not set";
  auto rect = x.Geometry(window);
  ASSERT_TRUE(rect);
  if (const auto frame = x.FrameExtents(window)) {
    rect->x -= static_cast<int>(frame->left);
    rect->y -= static_cast<int>(frame->top);
    rect->width += static_cast<int>(frame->left + frame->right);
    rect->height += static_cast<int>(frame->top + frame->bottom);
  }
  // Lets the window finish painting after it appeared or changed.
  std::this_thread::sleep_for(500ms);
  const std::string path = std::string(dir) + "/" + name;
  ASSERT_TRUE(x.Grab(*rect).save(QString::fromStdString(path), "PNG")) << path;
  std::printf("%s\n", path.c_str());
}

}  // namespace

TEST(dialog_screenshots, dialog_font_chooser_and_colour_chooser) {
  TempDir dir;
  const std::string ini = WriteDialogSettings(dir, 2, "readinterval=0\n");
  {
    zentaline::IniFile file(ini);
    file.WriteString("WINDOW1", "backcolor", "00C0FFFF");
    file.WriteString("WINDOW1", "fontname", "ＭＳ Ｐゴシック");
    file.WriteString("WINDOW1", "fontsize", "14");
    file.WriteString("WINDOW1", "fontcolor", "000000C0");
    file.WriteString("WINDOW1", "fontstylebold", "1");
    file.WriteString("WINDOW1", "transparent", "1");
  }
  Child controller = StartController(ini);
  XDesktop x;
  ASSERT_EQ(WaitForCaptionWindows(x, 2).size(), 2u);

  const xcb_window_t dialog = OpenSettingsDialog(x, controller.pid(), 1);
  ASSERT_NE(dialog, 0u);
  Save(x, dialog, "dialog.png");

  ClickAt(x, dialog, kFontChange);
  const xcb_window_t fonts = WaitForWindow(x, "フォント");
  ASSERT_NE(fonts, 0u);
  Save(x, fonts, "font_chooser.png");
  Xdotool({"key", "Escape"});
  ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("フォント").empty(); }));

  ClickAt(x, dialog, kBackColorChange);
  const xcb_window_t colours = WaitForWindow(x, "色の設定");
  ASSERT_NE(colours, 0u);
  Save(x, colours, "color_chooser.png");
  Xdotool({"key", "Escape"});
  ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("色の設定").empty(); }));

  StopController(controller);
}

TEST(dialog_screenshots, tray_menu_about_box_and_error_box) {
  // The menu without window entries starts with its separator.
  {
    TempDir dir;
    Child controller = StartController(WriteDialogSettings(dir, 0, "readinterval=0\n"));
    XDesktop x;
    const xcb_window_t menu = OpenTrayMenu(x, controller.pid());
    ASSERT_NE(menu, 0u);
    Save(x, menu, "tray_menu_no_windows.png");
    Xdotool({"key", "Escape"});
    StopController(controller);
  }

  TempDir dir;
  const std::string ini = WriteDialogSettings(dir, 2, "readinterval=0\n");
  zentaline::IniFile(ini).WriteString("WINDOW1", "backcolor", "00GGFFFF");
  Child controller = StartController(ini);
  XDesktop x;
  // Caption window 1 stops at the same colour with an error box of its own.
  ASSERT_EQ(WaitForCaptionWindows(x, 1).size(), 1u);

  const xcb_window_t menu = OpenTrayMenu(x, controller.pid());
  ASSERT_NE(menu, 0u);
  Save(x, menu, "tray_menu.png");
  Xdotool({"key", "a"});
  const xcb_window_t about = WaitForWindow(x, "バージョン情報");
  ASSERT_NE(about, 0u);
  Save(x, about, "about_box.png");
  Xdotool({"key", "Return"});
  ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("バージョン情報").empty(); }));

  // Window 1's malformed back colour: the error box of the load.
  ASSERT_NE(OpenTrayMenu(x, controller.pid()), 0u);
  Xdotool({"key", "1"});
  const xcb_window_t error = WaitForWindow(x, "Zentaline Controller");
  ASSERT_NE(error, 0u);
  Save(x, error, "error_box.png");
  Xdotool({"key", "Return"});
  ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("Zentaline Controller").empty(); }));

  StopController(controller);
}
