#include "dialog_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zentaline::test {

std::string CaptionTitle(int window) { return "Zentaline Draw (" + std::to_string(window) + ")"; }

std::string DialogTitle(int window) { return "ウィンドウ(" + std::to_string(window) + ")の設定"; }

std::string WriteDialogSettings(const TempDir& dir, int count, const std::string& system) {
  std::string text = "[SYSTEM]\nchildcount=" + std::to_string(count) + "\nexename=" + bin("draw") +
                     "\n" + system;
  for (int i = 0; i < count; ++i) {
    text += "[WINDOW" + std::to_string(i) + "]\nfixedtext=字幕 ticker " + std::to_string(i) +
            "\nfontname=IPAPGothic\nfontsize=16\nleft=40\ntop=" + std::to_string(60 + 70 * i) +
            "\nwidth=500\ndrawinterval=5\n";
  }
  return dir.Write("zentaline.ini", text);
}

Child StartController(const std::string& ini) {
  RunOptions options;
  options.env = {"ZENTALINE_INI=" + ini};
  return Child::Start({bin("controller")}, options);
}

std::vector<xcb_window_t> WaitForCaptionWindows(XDesktop& x, int count) {
  std::vector<xcb_window_t> windows;
  for (int i = 0; i < count; ++i) windows.push_back(WaitForWindow(x, CaptionTitle(i)));
  return windows;
}

void Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

xcb_window_t OpenTrayMenu(XDesktop& x, pid_t controller) {
  xcb_window_t icon = 0;
  EXPECT_TRUE(WaitUntil([&] { return (icon = x.TrayIcon(controller)) != 0; }, 20s));
  if (icon == 0) return 0;
  Xdotool({"mousemove", "--window", std::to_string(icon), "8", "8", "click", "3"});
  EXPECT_TRUE(WaitUntil([&] { return x.PopupShown(controller); }));
  return x.Popup(controller);
}

xcb_window_t OpenSettingsDialog(XDesktop& x, pid_t controller, int n) {
  if (OpenTrayMenu(x, controller) == 0) return 0;
  Xdotool({"key", std::to_string(n)});
  return WaitForWindow(x, DialogTitle(n));
}

void ClickAt(XDesktop& x, xcb_window_t window, DialogPoint point) {
  const auto rect = x.Geometry(window);
  ASSERT_TRUE(rect);
  Xdotool({"mousemove", std::to_string(rect->x + point.x), std::to_string(rect->y + point.y),
           "click", "1"});
}

xcb_window_t WaitForWindow(XDesktop& x, const std::string& title) {
  std::vector<xcb_window_t> found;
  EXPECT_TRUE(WaitUntil([&] { return (found = x.FindWindows(title)).size() == 1; }, 20s))
      << title;
  return found.size() == 1 ? found[0] : 0;
}

}  // namespace zentaline::test
