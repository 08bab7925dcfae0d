#include "dialog_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zentaline::test {

namespace {

std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t window) {
  std::vector<xcb_window_t> children;
  if (auto* reply = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)) {
    const xcb_window_t* list = xcb_query_tree_children(reply);
    children.assign(list, list + xcb_query_tree_children_length(reply));
    std::free(reply);
  }
  return children;
}

// The tray icon of `pid`: its mapped window that the tray embedded (not a child of the
// root). 0 when there is none.
xcb_window_t TrayIcon(XDesktop& x, pid_t pid) {
  std::vector<xcb_window_t> pending = Children(x.connection(), x.root());
  while (!pending.empty()) {
    const xcb_window_t window = pending.back();
    pending.pop_back();
    for (xcb_window_t child : Children(x.connection(), window)) {
      if (x.Pid(child) == static_cast<std::uint32_t>(pid) && x.Mapped(child)) return child;
      pending.push_back(child);
    }
  }
  return 0;
}

// Whether `pid` shows a popup (an override-redirect top-level, as a menu is).
bool PopupShown(XDesktop& x, pid_t pid) {
  xcb_connection_t* c = x.connection();
  for (xcb_window_t window : Children(c, x.root())) {
    if (x.Pid(window) != static_cast<std::uint32_t>(pid) || !x.Mapped(window)) continue;
    auto* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool popup = attributes && attributes->override_redirect;
    std::free(attributes);
    if (popup) return true;
  }
  return false;
}

}  // namespace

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

xcb_window_t OpenSettingsDialog(XDesktop& x, pid_t controller, int n) {
  xcb_window_t icon = 0;
  EXPECT_TRUE(WaitUntil([&] { return (icon = TrayIcon(x, controller)) != 0; }, 20s));
  if (icon == 0) return 0;
  Xdotool({"mousemove", "--window", std::to_string(icon), "8", "8", "click", "3"});
  EXPECT_TRUE(WaitUntil([&] { return PopupShown(x, controller); }));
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
