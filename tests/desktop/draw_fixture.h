#pragma once

// One real caption window (the draw program) on the test's virtual desktop, with its own
// settings file, and what the tests look at: its window, what the screen shows there, and
// the settings it wrote.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QImage>
#include <QRect>
#include <QRgb>

#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "x_desktop.h"

namespace zentaline::test {

// Colours of the fixture's windows: green background (the key when transparent), magenta
// text; neither occurs in the desktop's root pattern.
inline constexpr QRgb kBack = qRgb(0x00, 0xff, 0x00);
inline constexpr QRgb kText = qRgb(0xff, 0x00, 0xff);
inline constexpr char kBackSetting[] = "0000ff00";
inline constexpr char kTextSetting[] = "00ff00ff";

class DrawTest : public ::testing::Test {
 public:
  void TearDown() override;

  // Writes [WINDOW<number>] with the fixture's font and colours plus `keys` (lines of
  // "key=value\n") and starts `draw <number>` with `env` added to its environment; waits
  // until its window is mapped (with or without a window manager). It runs in `cwd`, else
  // in the test's current directory.
  void Start(const std::string& keys, const std::string& number = "0",
             const std::vector<std::string>& env = {}, const std::string& cwd = "");
  // The same without waiting for the window.
  void Launch(const std::string& keys, const std::string& number = "0",
              const std::vector<std::string>& env = {}, const std::string& cwd = "");
  // Sets a key of the window's section, as a user editing the file does.
  void Set(const std::string& key, const std::string& value);
  std::string Get(const std::string& key);
  // Broadcasts control codes, as the controller does.
  void Send(const std::vector<std::string>& codes);
  // Waits for the program's end and returns its exit code (-1 when it did not end).
  int WaitExit();

  std::optional<XDesktop::Rect> Geometry() { return x.Geometry(window); }
  // What the screen shows in the window's area.
  QImage Shot();
  std::uint8_t Depth();
  bool BoundingShaped();
  // The rectangles of the window's bounding shape; -1 when it cannot be read.
  int ShapeRectangles();

  XDesktop x;
  TempDir dir;
  std::string ini;
  std::string section;
  std::optional<Child> draw;
  xcb_window_t window = 0;
};

// Hides _NET_WM_MOVERESIZE from the window manager's list of supported hints while it
// lives, as a desktop without a window manager (or with one that cannot move) would.
class WithoutMoveResizeSupport {
 public:
  explicit WithoutMoveResizeSupport(XDesktop& x);
  ~WithoutMoveResizeSupport();
  WithoutMoveResizeSupport(const WithoutMoveResizeSupport&) = delete;
  WithoutMoveResizeSupport& operator=(const WithoutMoveResizeSupport&) = delete;

 private:
  void Write(const std::vector<std::uint32_t>& atoms);
  XDesktop& m_x;
  std::vector<std::uint32_t> m_saved;
};

// The bounding box of the pixels of exactly `color`; nothing when there is none.
std::optional<QRect> BoundingBox(const QImage& image, QRgb color);

void Xdotool(const std::vector<std::string>& args);

}  // namespace zentaline::test
