// Pictures of the settings dialog, its font chooser and its colour chooser as the tray
// program shows them on a virtual desktop, saved as PNG files into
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

  controller.Signal(SIGTERM);
  ASSERT_TRUE(controller.Wait(20s));
}
