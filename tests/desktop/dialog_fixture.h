#pragma once

// The tray program with its settings dialog on a virtual desktop, driven as a user drives
// it: the tray icon's menu, clicks at the dialog's controls, keys.
//
//   TempDir dir;
//   const std::string ini = WriteDialogSettings(dir, 2, "readinterval=300\n");
//   Child controller = StartController(ini);
//   XDesktop x;
//   xcb_window_t dialog = OpenSettingsDialog(x, controller.pid(), 1);
//   ClickAt(x, dialog, kStayOnTop);

#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "x_desktop.h"

namespace zentaline::test {

// Places in the settings dialog's client area (centres of the controls).
struct DialogPoint {
  int x;
  int y;
};
inline constexpr DialogPoint kBackColorChange{8 + 74 + 33, 8 + 14 + 12};
inline constexpr DialogPoint kFontChange{168 + 338 + 33, 8 + 13 + 12};
inline constexpr DialogPoint kTransparent{8 + 8, 68 + 8};
inline constexpr DialogPoint kStayOnTop{148 + 8, 68 + 8};
inline constexpr DialogPoint kOk{347 + 37, 64 + 12};
inline constexpr DialogPoint kCancel{427 + 37, 64 + 12};
inline constexpr DialogPoint kApply{508 + 37, 64 + 12};

std::string CaptionTitle(int window);        // the caption window's title
std::string DialogTitle(int window);         // "ウィンドウ(n)の設定"

// A settings file for `count` caption windows of this build's draw program, each a strip of
// text, one below the other; `system` is added to [SYSTEM].
std::string WriteDialogSettings(const TempDir& dir, int count, const std::string& system);

Child StartController(const std::string& ini);

// Waits for the caption windows 0 .. count-1; 0 for each one that did not appear.
std::vector<xcb_window_t> WaitForCaptionWindows(XDesktop& x, int count);

void Xdotool(const std::vector<std::string>& args);

// Opens the tray menu of `controller` with a right click on its icon; returns the menu's
// window, 0 when it did not appear.
xcb_window_t OpenTrayMenu(XDesktop& x, pid_t controller);

// Opens the tray menu of `controller` and chooses window n's entry by its access key.
// Returns the dialog's window, 0 when it did not appear.
xcb_window_t OpenSettingsDialog(XDesktop& x, pid_t controller, int n);

// A left click at `point` of the window's client area.
void ClickAt(XDesktop& x, xcb_window_t window, DialogPoint point);

// The one client window titled `title`, once it is there; 0 when it did not appear.
xcb_window_t WaitForWindow(XDesktop& x, const std::string& title);

}  // namespace zentaline::test
