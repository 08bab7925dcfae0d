// The settings dialog as a user meets it: opened from the tray menu of the real controller
// over real caption windows, its controls clicked, the control message watched by a plain
// listener on the display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "dialog_fixture.h"
#include "ini_file.h"

using namespace zentaline::test;

namespace {

int CountLines(const std::string& output, const std::string& line) {
  std::istringstream lines(output);
  int count = 0;
  for (std::string l; std::getline(lines, l);) count += l == line;
  return count;
}

Child StartListener() {
  Child listener = Child::Start({tool("control_listen")});
  EXPECT_TRUE(WaitUntil([&] { return listener.Output().find("ready") != std::string::npos; }));
  return listener;
}

// The peak of a process's resident memory in KiB (VmHWM); -1 when it cannot be read.
long PeakMemoryKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

TEST(dialog_desktop, apply_puts_the_window_on_top_at_once_with_one_reload_look_and_no_reload_all) {
  constexpr auto kReadInterval = 300ms;
  TempDir dir;
  const std::string ini = WriteDialogSettings(
      dir, 2, "readinterval=" + std::to_string(kReadInterval.count()) + "\n");
  Child controller = StartController(ini);
  XDesktop x;
  const std::vector<xcb_window_t> windows = WaitForCaptionWindows(x, 2);
  ASSERT_NE(windows[1], 0u);
  Child listener = StartListener();

  const xcb_window_t dialog = OpenSettingsDialog(x, controller.pid(), 1);
  ASSERT_NE(dialog, 0u);
  EXPECT_FALSE(x.HasState(windows[1], "_NET_WM_STATE_ABOVE"));
  ClickAt(x, dialog, kStayOnTop);
  ClickAt(x, dialog, kApply);

  EXPECT_TRUE(WaitUntil([&] { return x.HasState(windows[1], "_NET_WM_STATE_ABOVE"); }));
  EXPECT_TRUE(WaitUntil([&] { return CountLines(listener.Output(), "code 0") > 0; }));
  // The watcher ticks at least twice more; the dialog's own write is not reported to it.
  std::this_thread::sleep_for(2 * kReadInterval + 200ms);
  EXPECT_EQ(CountLines(listener.Output(), "code 0"), 1) << listener.Output();
  EXPECT_EQ(CountLines(listener.Output(), "code 2"), 0) << listener.Output();

  const zentaline::IniFile file(ini);
  EXPECT_EQ(file.ReadString("WINDOW1", "stayontop", ""), "1");
  EXPECT_EQ(file.ReadString("WINDOW0", "stayontop", "missing"), "missing");
  EXPECT_FALSE(x.HasState(windows[0], "_NET_WM_STATE_ABOVE"));
  EXPECT_EQ(x.FindWindows(DialogTitle(1)).size(), 1u);  // apply leaves it open

  StopController(controller);
}

TEST(dialog_desktop, cancel_after_a_change_leaves_the_file_byte_identical) {
  TempDir dir;
  const std::string ini = WriteDialogSettings(dir, 1, "readinterval=300\n");
  const std::string before = dir.Read("zentaline.ini");
  Child controller = StartController(ini);
  XDesktop x;
  const std::vector<xcb_window_t> windows = WaitForCaptionWindows(x, 1);
  ASSERT_NE(windows[0], 0u);
  Child listener = StartListener();

  const xcb_window_t dialog = OpenSettingsDialog(x, controller.pid(), 0);
  ASSERT_NE(dialog, 0u);
  const auto rect = x.Geometry(dialog);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->width, 591);
  EXPECT_EQ(rect->height, 95);
  ClickAt(x, dialog, kTransparent);
  ClickAt(x, dialog, kStayOnTop);
  ClickAt(x, dialog, kCancel);
  EXPECT_TRUE(WaitUntil([&] { return x.FindWindows(DialogTitle(0)).empty(); }));

  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(dir.Read("zentaline.ini"), before);
  EXPECT_EQ(listener.Output(), "ready\n");
  EXPECT_FALSE(x.HasState(windows[0], "_NET_WM_STATE_ABOVE"));

  StopController(controller);
}

// One malformed colour in a window's section: the dialog shows its error, loads the rest,
// and OK without a change leaves every key as the file has it.
TEST(dialog_desktop, ok_after_a_malformed_colour_keeps_the_section_as_it_was) {
  TempDir dir;
  const std::string ini = dir.Write(
      "zentaline.ini", "[SYSTEM]\nreadinterval=300\nchildcount=1\nexename=" + bin("draw") +
                           "\n[WINDOW0]\nfixedtext=字幕 ticker\nleft=40\ntop=60\nwidth=500\n"
                           "fontname=IPAPMincho\nfontsize=30\nfontstylebold=1\nbackcolor=red\n"
                           "fontcolor=000000FF\nstayontop=1\ntransparent=1\n");
  Child controller = StartController(ini);
  XDesktop x;
  // The caption window shows the same error first; closed, so that it covers nothing.
  const xcb_window_t drawBox = WaitForWindow(x, "Zentaline Draw");
  ASSERT_NE(drawBox, 0u);
  x.Close(drawBox);
  ASSERT_NE(WaitForCaptionWindows(x, 1)[0], 0u);
  Child listener = StartListener();
  const std::string before = dir.Read("zentaline.ini");

  // The box comes as the dialog opens, before the dialog shows.
  ASSERT_NE(OpenTrayMenu(x, controller.pid()), 0u);
  Xdotool({"key", "0"});
  const xcb_window_t box = WaitForWindow(x, "Zentaline Controller");
  ASSERT_NE(box, 0u);
  x.Close(box);
  const xcb_window_t dialog = WaitForWindow(x, DialogTitle(0));
  ASSERT_NE(dialog, 0u);
  EXPECT_TRUE(x.FindWindows("Zentaline Controller").empty());
  ClickAt(x, dialog, kOk);
  EXPECT_TRUE(WaitUntil([&] { return x.FindWindows(DialogTitle(0)).empty(); }));

  // The apply still tells the windows, after its (empty) write.
  EXPECT_TRUE(WaitUntil([&] { return CountLines(listener.Output(), "code 0") == 1; }));
  EXPECT_EQ(dir.Read("zentaline.ini"), before);

  StopController(controller);
}

// A new face is chosen and OK pressed while the settings file has become a FIFO or a
// device that reads without end: OK neither waits for a writer nor reads the device, it
// says the file cannot be written, and the controller answers at once and stays small.
TEST(dialog_desktop, ok_after_a_new_face_is_not_held_up_by_a_settings_file_that_is_no_plain_file) {
  TempDir dir;
  const std::string ini = WriteDialogSettings(dir, 1, "readinterval=0\n");
  const std::string text = dir.Read("zentaline.ini");
  Child controller = StartController(ini);
  XDesktop x;
  ASSERT_NE(WaitForCaptionWindows(x, 1)[0], 0u);

  struct Case {
    const char* what;
    std::function<int()> make;  // makes it at `ini`; 0 when it could
  };
  const Case cases[] = {
      {"a FIFO no one writes", [&] { return ::mkfifo(ini.c_str(), 0600); }},
      // As /dev/zero: its reads never end.
      {"a device of zeros", [&] { return ::mknod(ini.c_str(), S_IFCHR | 0600, makedev(1, 5)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(ini);
    dir.Write("zentaline.ini", text);
    const xcb_window_t dialog = OpenSettingsDialog(x, controller.pid(), 0);
    ASSERT_NE(dialog, 0u);
    ClickAt(x, dialog, kFontChange);
    const xcb_window_t chooser = WaitForWindow(x, "フォント");
    ASSERT_NE(chooser, 0u);
    // The face edit has the chooser's focus; the keys go to the chooser once it is active.
    Xdotool({"windowactivate", "--sync", std::to_string(chooser), "key", "ctrl+a", "type",
             "DejaVu Sans"});
    Xdotool({"key", "Return"});
    ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("フォント").empty(); }));

    std::filesystem::remove(ini);
    if (c.make() != 0) {
      std::printf("%s cannot be made here (%s): not tried\n", c.what, std::strerror(errno));
      ClickAt(x, dialog, kCancel);
      ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(DialogTitle(0)).empty(); }));
      continue;
    }
    ClickAt(x, dialog, kOk);
    const xcb_window_t box = WaitForWindow(x, "Zentaline Controller");
    ASSERT_NE(box, 0u);
    x.Close(box);
    ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("Zentaline Controller").empty(); }));
    const RunResult about =
        zentaline::test::Run({bin("controller"), "--about"}, {.env = {"ZENTALINE_INI=" + ini}});
    EXPECT_EQ(about.exitCode, 0) << about.err;
    const xcb_window_t aboutBox = WaitForWindow(x, "バージョン情報");
    ASSERT_NE(aboutBox, 0u);
    x.Close(aboutBox);
    ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("バージョン情報").empty(); }));
    // The write failed: the dialog stays open until the user cancels it.
    ClickAt(x, dialog, kCancel);
    ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(DialogTitle(0)).empty(); }));
  }
  // Its settings file is bounded at 16 MiB; the program as a whole stays far below this.
  EXPECT_LT(PeakMemoryKiB(controller.pid()), 512 * 1024);

  std::filesystem::remove(ini);
  dir.Write("zentaline.ini", text);
  StopController(controller);
}

// The colour chooser opens at the window's colour: OK at once keeps it.
TEST(dialog_desktop, the_colour_chooser_opens_at_the_current_colour) {
  TempDir dir;
  const std::string ini = dir.Write(
      "zentaline.ini", "[SYSTEM]\nreadinterval=300\nchildcount=1\nexename=" + bin("draw") +
                           "\n[WINDOW0]\nfixedtext=字幕 ticker\nleft=40\ntop=60\nwidth=500\n"
                           "backcolor=00FF8000\n");
  Child controller = StartController(ini);
  XDesktop x;
  ASSERT_NE(WaitForCaptionWindows(x, 1)[0], 0u);
  Child listener = StartListener();

  const xcb_window_t dialog = OpenSettingsDialog(x, controller.pid(), 0);
  ASSERT_NE(dialog, 0u);
  ClickAt(x, dialog, kBackColorChange);
  const xcb_window_t chooser = WaitForWindow(x, "色の設定");
  ASSERT_NE(chooser, 0u);
  Xdotool({"windowactivate", "--sync", std::to_string(chooser), "key", "Return"});
  ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("色の設定").empty(); }));
  ClickAt(x, dialog, kApply);
  EXPECT_TRUE(WaitUntil([&] { return CountLines(listener.Output(), "code 0") == 1; }));
  EXPECT_EQ(zentaline::IniFile(ini).ReadString("WINDOW0", "backcolor", ""), "00FF8000");

  StopController(controller);
}

// The controller's dialogs come above caption windows kept on top: the settings dialog,
// its colour chooser, an error box and the about box, each over a caption window that
// covers the screen but for the tray (the window manager's stacking order, bottom to top).
TEST(dialog_desktop, dialogs_stand_above_the_caption_windows_kept_on_top) {
  TempDir dir;
  const std::string ini = dir.Write(
      "zentaline.ini", "[SYSTEM]\nreadinterval=300\nchildcount=2\nexename=" + bin("draw") +
                           "\n[WINDOW0]\nfixedtext=字幕 ticker\nleft=0\ntop=0\nwidth=1280\n"
                           "height=880\nscrolldir=2\nstayontop=1\n"
                           "[WINDOW1]\nfixedtext=字幕\nleft=40\ntop=900\nwidth=300\n"
                           "fontcolor=blue\n");
  Child controller = StartController(ini);
  XDesktop x;
  // Window 1 names its malformed colour in a box of its own first; closed, so that it
  // covers nothing.
  const xcb_window_t drawBox = WaitForWindow(x, "Zentaline Draw");
  ASSERT_NE(drawBox, 0u);
  x.Close(drawBox);
  const std::vector<xcb_window_t> captions = WaitForCaptionWindows(x, 2);
  ASSERT_NE(captions[0], 0u);
  ASSERT_TRUE(WaitUntil([&] { return x.HasState(captions[0], "_NET_WM_STATE_ABOVE"); }));
  const auto above = [&](xcb_window_t window) {
    return WaitUntil([&] {
      const std::vector<std::uint32_t> stack =
          x.Property32(x.root(), "_NET_CLIENT_LIST_STACKING");
      const auto caption = std::find(stack.begin(), stack.end(), captions[0]);
      const auto dialog = std::find(stack.begin(), stack.end(), window);
      return caption != stack.end() && dialog != stack.end() && dialog > caption;
    });
  };

  const xcb_window_t dialog = OpenSettingsDialog(x, controller.pid(), 0);
  ASSERT_NE(dialog, 0u);
  EXPECT_TRUE(above(dialog)) << "the settings dialog";
  ClickAt(x, dialog, kBackColorChange);
  const xcb_window_t chooser = WaitForWindow(x, "色の設定");
  ASSERT_NE(chooser, 0u);
  EXPECT_TRUE(above(chooser)) << "the colour chooser";
  Xdotool({"windowactivate", "--sync", std::to_string(chooser), "key", "Escape"});
  ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("色の設定").empty(); }));
  x.Close(dialog);
  ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(DialogTitle(0)).empty(); }));

  // Window 1's settings: its malformed colour's box comes first.
  ASSERT_NE(OpenTrayMenu(x, controller.pid()), 0u);
  Xdotool({"key", "1"});
  const xcb_window_t box = WaitForWindow(x, "Zentaline Controller");
  ASSERT_NE(box, 0u);
  EXPECT_TRUE(above(box)) << "the error box";
  x.Close(box);
  const xcb_window_t second = WaitForWindow(x, DialogTitle(1));
  ASSERT_NE(second, 0u);
  x.Close(second);
  ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(DialogTitle(1)).empty(); }));

  ASSERT_EQ(zentaline::test::Run({bin("controller"), "--about"}, {.env = {"ZENTALINE_INI=" + ini}})
                .exitCode,
            0);
  const xcb_window_t about = WaitForWindow(x, "バージョン情報");
  ASSERT_NE(about, 0u);
  EXPECT_TRUE(above(about)) << "the about box";
  x.Close(about);

  StopController(controller);
}
