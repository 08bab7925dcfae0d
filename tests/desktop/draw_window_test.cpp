// The caption window as a user sees it: where it opens and how, the text moving in each
// direction, colour-key transparency with and without a compositor, and the control codes
// that reload its look and its scroll settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "draw_fixture.h"

namespace zentaline::test {
namespace {

TEST_F(DrawTest, opens_at_saved_geometry_without_frame_or_taskbar_entry) {
  // Vertical scrolling keeps the saved height; the section follows the argument unchanged.
  Start("fixedtext=abc\nscrolldir=2\nleft=120\ntop=140\nwidth=500\nheight=60\n", "abc");

  EXPECT_EQ(Geometry(), (XDesktop::Rect{120, 140, 500, 60}));
  EXPECT_TRUE(x.HasState(window, "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_FALSE(x.HasState(window, "_NET_WM_STATE_ABOVE"));
  EXPECT_FALSE(x.Decorated(window));
  // A 32-bit visual, so that transparency can switch without re-creating the window.
  EXPECT_EQ(Depth(), 32);
}

// The coordinate of the text's leading edge in the direction of movement, and the one
// across it.
struct Edge {
  int along;
  int across;
};

Edge LeadingEdge(const QRect& box, int dir) {
  switch (dir) {
    case 0: return {box.left(), box.top()};
    case 1: return {box.right(), box.top()};
    case 2: return {box.bottom(), box.left()};
    default: return {box.top(), box.left()};
  }
}

TEST_F(DrawTest, text_moves_by_movepix_per_tick_in_each_direction) {
  struct Case {
    int dir;
    int sign;  // +1: towards larger coordinates
  };
  const Case cases[] = {{0, -1}, {1, +1}, {2, +1}, {3, -1}};
  constexpr int kMovePix = 9;
  for (const Case& c : cases) {
    SCOPED_TRACE("scrolldir " + std::to_string(c.dir));
    Start("fixedtext=Zentaline\nfontsize=18\nleft=60\ntop=60\nwidth=600\nheight=240\n"
          "drawinterval=150\nmovepix=" + std::to_string(kMovePix) +
          "\nscrolldir=" + std::to_string(c.dir) + "\n");
    const bool horizontal = c.dir < 2;

    // Two screenshots a tick or two apart, the leading edge inside the window in both.
    auto edgeInside = [&](const QImage& shot) -> std::optional<Edge> {
      const auto box = BoundingBox(shot, kText);
      if (!box) return std::nullopt;
      const Edge edge = LeadingEdge(*box, c.dir);
      const int limit = (horizontal ? shot.width() : shot.height()) - 1;
      if (edge.along <= 0 || edge.along >= limit) return std::nullopt;
      return edge;
    };
    bool measured = false;
    for (int attempt = 0; attempt < 20 && !measured; ++attempt) {
      std::optional<Edge> first, second;
      ASSERT_TRUE(WaitUntil([&] { return (first = edgeInside(Shot())).has_value(); }, 20s));
      ASSERT_TRUE(WaitUntil([&] {
        second = edgeInside(Shot());
        return !second || second->along != first->along;
      }));
      if (!second) continue;  // the text reached the edge in between
      const int shift = second->along - first->along;
      if (std::abs(shift) > 3 * kMovePix) continue;  // a wrap in between
      EXPECT_EQ(shift % kMovePix, 0) << shift;
      EXPECT_GT(shift * c.sign, 0) << shift;
      EXPECT_EQ(second->across, first->across);
      measured = true;
    }
    EXPECT_TRUE(measured);
    draw->Kill();
  }
}

// Text moving right whose first glyph touches the left edge of its image: the columns the
// image moves away from are filled with the window colour (or left out of a transparent
// window), so no trail of the glyph runs from the window's left edge to the text.
TEST_F(DrawTest, text_moving_right_leaves_no_trail_behind_it) {
  struct Case {
    const char* name;
    bool transparent;
    bool compositor;
  };
  const Case cases[] = {
      {"opaque", false, false},
      {"transparent, shaped without a compositor", true, false},
      {"transparent, key pixels of alpha 0 with a compositor", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Child> compositor;
    if (c.compositor) {
      compositor = Child::Start({"xcompmgr"});
      ASSERT_TRUE(WaitUntil([&] { return x.SelectionOwner("_NET_WM_CM_S0").has_value(); }));
    }
    // Two full blocks: ink from the image's very first column.
    Start(std::string("fixedtext=\u2588\u2588\nscrolldir=1\nfontsize=20\nleft=60\ntop=200\n"
                      "width=700\nmovepix=3\ndrawinterval=10\ntransparent=") +
          (c.transparent ? "1" : "0") + "\n");
    // Well inside the window, the text-coloured pixels are the two blocks and nothing
    // between them and the left edge.
    std::optional<QRect> box;
    EXPECT_TRUE(WaitUntil([&] {
      box = BoundingBox(Shot(), kText);
      return box && box->right() > 350 && box->width() < 80;
    }, 30s)) << (box ? box->left() : -1) << "-" << (box ? box->right() : -1);
    draw->Kill();
    if (compositor) {
      compositor->Signal(SIGTERM);
      compositor->Wait();
    }
  }
}

// The bounding box of the pixels that are not exactly `back`: text with its antialiased
// edges; nothing when there is none.
std::optional<QRect> InkBox(const QImage& image, QRgb back) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int i = 0; i < image.width(); ++i) {
      if ((image.pixel(i, y) & 0xFFFFFF) == (back & 0xFFFFFF)) continue;
      left = std::min(left, i);
      right = std::max(right, i);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  if (right < 0) return std::nullopt;
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A vertical window whose text shrinks (a smaller font from a reload) or whose colour
// changes: around the new image the window shows its colour, nothing of the old image.
TEST_F(DrawTest, a_smaller_rendering_or_new_colour_leaves_nothing_of_the_old_one) {
  const std::string lines = dir.Write("lines.txt", "Zentaline first line\nand the second\n");
  const std::string keys = "filename=" + lines +
                           "\nscrolldir=3\nfontsize=30\nleft=60\ntop=60\nwidth=900\nheight=300\n"
                           "movepix=1\ndrawinterval=20\n";
  // The 30-point block once all of it is inside the window.
  auto bigBlock = [&](std::optional<QRect>& box) {
    return WaitUntil([&] {
      box = InkBox(Shot(), kBack);
      return box && box->top() > 20 && box->bottom() < 280 && box->height() > 60;
    }, 30s);
  };
  {
    SCOPED_TRACE("fontsize 30 to 12");
    Start(keys);
    std::optional<QRect> big;
    ASSERT_TRUE(bigBlock(big));
    Set("fontsize", "12");
    Send({"0"});
    // The 12-point block in view, and nothing else: less than half as wide and tall.
    std::optional<QRect> small;
    EXPECT_TRUE(WaitUntil([&] {
      small = InkBox(Shot(), kBack);
      return small && small->width() < big->width() * 6 / 10 &&
             small->height() < big->height() * 6 / 10;
    }, 30s)) << "30-point text " << big->width() << "x" << big->height() << ", now "
             << (small ? small->width() : -1) << "x" << (small ? small->height() : -1);
    draw->Kill();
  }
  {
    SCOPED_TRACE("back colour green to blue");
    Start(keys);
    std::optional<QRect> big;
    ASSERT_TRUE(bigBlock(big));
    Set("backcolor", "00ff0000");
    Send({"0"});
    constexpr QRgb kBlue = qRgb(0x00, 0x00, 0xff);
    EXPECT_TRUE(WaitUntil([&] {
      const QImage shot = Shot();
      return CountPixels(shot, kBlue) > 0 && CountPixels(shot, kBack) == 0;
    }, 30s)) << CountPixels(Shot(), kBack) << " pixels of the old colour";
    draw->Kill();
  }
}

// Pixels of the window area that show one of the colours seen outside the window: the
// desktop behind it.
int BackgroundPixels(XDesktop& x, const QImage& shot) {
  const QImage outside = x.Grab({0, 0, 40, 40});
  std::vector<QRgb> colours;
  for (int y = 0; y < outside.height(); ++y)
    for (int i = 0; i < outside.width(); ++i) {
      const QRgb pixel = outside.pixel(i, y) & 0xFFFFFF;
      if (std::find(colours.begin(), colours.end(), pixel) == colours.end())
        colours.push_back(pixel);
    }
  int count = 0;
  for (QRgb colour : colours) count += CountPixels(shot, colour);
  return count;
}

TEST_F(DrawTest, transparent_window_shows_the_desktop_through_key_pixels) {
  Start("fixedtext=Zentaline transparent\nfontsize=24\nleft=100\ntop=300\nwidth=600\n"
        "drawinterval=5\nmovepix=2\ntransparent=1\n");
  const xcb_window_t created = window;
  auto seeThrough = [&] {
    const QImage shot = Shot();
    return CountPixels(shot, kBack) == 0 && CountPixels(shot, kText) > 20 &&
           BackgroundPixels(x, shot) > shot.width() * shot.height() / 2;
  };

  // No compositor: the window is cut to the text by a Shape mask.
  EXPECT_TRUE(WaitUntil([&] { return BoundingShaped() && seeThrough(); }));

  // A compositor starts: key pixels become alpha 0 and the mask goes.
  Child compositor = Child::Start({"xcompmgr"});
  ASSERT_TRUE(WaitUntil([&] { return x.SelectionOwner("_NET_WM_CM_S0").has_value(); }));
  EXPECT_TRUE(WaitUntil([&] { return !BoundingShaped() && seeThrough(); }));

  // It ends: back to the mask.
  compositor.Signal(SIGTERM);
  compositor.Wait();
  EXPECT_TRUE(WaitUntil([&] { return BoundingShaped() && seeThrough(); }));

  // Switched off at run time: the back colour shows again, on the same window.
  Set("transparent", "0");
  Send({"0"});
  EXPECT_TRUE(WaitUntil([&] {
    const QImage shot = Shot();
    return !BoundingShaped() && CountPixels(shot, kBack) > shot.width() * shot.height() / 2;
  }));
  EXPECT_EQ(x.FindWindows("Zentaline Draw (0)"), std::vector<xcb_window_t>{created});
}

// Holds the desktop's window manager stopped while it lives, as a loaded machine holds it
// back: whatever it does in answer to a window's changes comes late.
class StalledWindowManager {
 public:
  StalledWindowManager() {
    const char* display = std::getenv("DISPLAY");
    for (const ProcessInfo& wm : ProcessesWithEnv("openbox", "DISPLAY", display ? display : ""))
      m_pids.push_back(wm.pid);
    for (const pid_t pid : m_pids) ::kill(pid, SIGSTOP);
  }
  ~StalledWindowManager() {
    for (const pid_t pid : m_pids) ::kill(pid, SIGCONT);
  }
  StalledWindowManager(const StalledWindowManager&) = delete;
  StalledWindowManager& operator=(const StalledWindowManager&) = delete;
  bool Stalled() const { return !m_pids.empty(); }

 private:
  std::vector<pid_t> m_pids;
};

// Moving transparent text at fast and slow tick rates, with and without a compositor, and
// with a window manager that comes late (it frames the window after its first shapes, and
// its frame takes the window's shape only when it gets to it): every pixel of the window
// area is either the font colour or the desktop behind it, in every one of many
// screenshots. (The fixture's font colour is neither black nor white, so that text drawn
// in the wrong colour shows.)
TEST_F(DrawTest, moving_transparent_text_keeps_its_colour_at_every_tick_rate) {
  const std::string title = "Zentaline Draw (0)";
  for (const char* interval : {"1", "10"}) {
    SCOPED_TRACE(std::string("drawinterval=") + interval);
    {
      // The window shapes itself before the window manager takes it.
      const StalledWindowManager stalled;
      ASSERT_TRUE(stalled.Stalled());
      Launch(std::string("fixedtext=Zentaline moving words\nfontsize=20\nleft=100\ntop=300\n"
                         "width=500\nmovepix=1\ntransparent=1\ndrawinterval=") +
             interval + "\n");
      ASSERT_TRUE(WaitUntil([&] {
        window = 0;
        for (const xcb_window_t top : x.Children(x.root()))
          if (x.Title(top) == title) window = top;
        return window != 0 && ShapeRectangles() > 0;
      })) << draw->Errors();
    }
    ASSERT_TRUE(WaitUntil([&] {
      return x.FindWindows(title) == std::vector<xcb_window_t>{window} && x.Mapped(window) &&
             CountPixels(Shot(), kText) > 20;
    })) << draw->Errors();

    std::vector<QRgb> desktop;
    const QImage outside = x.Grab({0, 0, 40, 40});
    for (int y = 0; y < outside.height(); ++y)
      for (int i = 0; i < outside.width(); ++i)
        if (std::find(desktop.begin(), desktop.end(), outside.pixel(i, y) & 0xFFFFFF) ==
            desktop.end())
          desktop.push_back(outside.pixel(i, y) & 0xFFFFFF);
    // Pixels of neither colour in 40 screenshots, and what they showed.
    struct Seen {
      int wrong = 0;
      int shots = 0;  // that showed any
      QRgb first = 0;
      int text = 0;
    };
    auto look = [&] {
      Seen seen;
      for (int shot = 0; shot < 40; ++shot) {
        const QImage image = Shot();
        const int before = seen.wrong;
        for (int y = 0; y < image.height(); ++y)
          for (int i = 0; i < image.width(); ++i) {
            const QRgb pixel = image.pixel(i, y) & 0xFFFFFF;
            if (pixel == (kText & 0xFFFFFF)) {
              ++seen.text;
            } else if (std::find(desktop.begin(), desktop.end(), pixel) == desktop.end()) {
              if (seen.wrong++ == 0) seen.first = pixel;
            }
          }
        seen.shots += seen.wrong > before;
      }
      return seen;
    };
    auto expectRight = [&](const Seen& seen, const char* when) {
      EXPECT_EQ(seen.wrong, 0) << when << ": in " << seen.shots << " of 40 screenshots, first #"
                               << std::hex << seen.first;
      EXPECT_GT(seen.text, 40 * 20) << when;
    };
    {
      // The frame does not follow the window's shape by itself now.
      const StalledWindowManager stalled;
      expectRight(look(), "without a compositor, the window manager held back");
    }
    expectRight(look(), "without a compositor");

    Child compositor = Child::Start({"xcompmgr"});
    ASSERT_TRUE(WaitUntil([&] { return x.SelectionOwner("_NET_WM_CM_S0").has_value(); }));
    ASSERT_TRUE(WaitUntil([&] { return !BoundingShaped() && CountPixels(Shot(), kText) > 20; }));
    expectRight(look(), "with a compositor");
    compositor.Signal(SIGTERM);
    compositor.Wait();
    draw->Kill();
  }
}

// The numbers of a line of the window's tick report ("image 800 20" gives 800 and 20); none
// until the window has written it.
std::vector<long long> ReportValues(const std::string& report, const std::string& key) {
  std::ifstream in(report);
  std::vector<long long> values;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(key + " ")) continue;
    std::istringstream numbers(line.substr(key.size()));
    for (long long value = 0; numbers >> value;) values.push_back(value);
    break;
  }
  return values;
}

// Waits until `condition` holds while the window scrolls on. The deadline is the window's own
// progress, `ticks` more ticks handled (from its report), so that a loaded machine that
// draws slowly only makes the wait longer. False then, or once no tick has come for 10 s.
bool WaitWhileScrolling(const std::function<bool()>& condition, const std::string& report,
                        long long ticks) {
  long long first = -1;
  long long last = -1;
  auto progressed = std::chrono::steady_clock::now();
  for (;;) {
    if (condition()) return true;
    const std::vector<long long> handled = ReportValues(report, "handled");
    const auto now = std::chrono::steady_clock::now();
    if (!handled.empty()) {
      if (first < 0) first = handled[0];
      if (handled[0] - first >= ticks) return condition();
      if (handled[0] != last) {
        last = handled[0];
        progressed = now;
      }
    }
    if (now - progressed > 10s) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// A message line, or a block of lines, far longer than one X pixmap side scrolls whole: its
// tail (full blocks, the only columns or rows mostly of text colour) shows, then the blank
// half of its image clears the window, and the text comes round again. The tail, all of it
// beyond a pixmap side, is long enough to stay in view for many screenshots.
TEST_F(DrawTest, lines_and_blocks_longer_than_a_pixmap_side_scroll_to_their_end) {
  auto blocks = [](int count) {
    std::string full;
    for (int i = 0; i < count; ++i) full += "\u2588";
    return full;
  };
  std::string tailLines;
  for (int i = 0; i < 800; ++i) tailLines += blocks(10) + "\n";
  std::string block;
  for (int i = 0; i < 2500; ++i) block += "x\n";
  struct Case {
    const char* why;
    std::string text;
    const char* keys;
    bool vertical;
  } cases[] = {
      // Under the 4,095 bytes that a line is read in at most: a longer one goes on as the
      // next line.
      {"2,250 W before the tail in one line, some 35,500 pixels",
       std::string(2250, 'W') + blocks(580) + "\n", "scrolldir=0\nwidth=400\n", false},
      {"2,500 lines before the tail, some 40,000 pixels", block + tailLines,
       "scrolldir=3\nwidth=200\nheight=100\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string messages = dir.Write("long.txt", c.text);
    const std::string report = dir.File(c.vertical ? "report-lines" : "report-line");
    constexpr int kMovePix = 40;
    Start("filename=" + messages + "\nfontsize=12\nleft=100\ntop=300\nmovepix=" +
              std::to_string(kMovePix) + "\ndrawinterval=1\n" + c.keys,
          "0", {"ZENTALINE_TICK_REPORT=" + report});
    std::vector<long long> image;
    ASSERT_TRUE(WaitUntil([&] { return (image = ReportValues(report, "image")).size() == 2; }));
    // A pass moves the whole image (the text and its blank half) through the window: each
    // wait allows two.
    const long long passTicks = (c.vertical ? image[1] : image[0]) / kMovePix + 1;
    auto tailShown = [&] {
      const QImage shot = Shot();
      const int lines = c.vertical ? shot.height() : shot.width();
      const int along = c.vertical ? shot.width() : shot.height();
      for (int i = 0; i < lines; ++i) {
        int ink = 0;
        for (int j = 0; j < along; ++j) {
          const QRgb pixel = c.vertical ? shot.pixel(j, i) : shot.pixel(i, j);
          ink += (pixel & 0xFFFFFF) == (kText & 0xFFFFFF);
        }
        if (ink > along / 2) return true;
      }
      return false;
    };
    auto blank = [&] {
      const QImage shot = Shot();
      return !shot.isNull() && CountPixels(shot, kBack) == shot.width() * shot.height();
    };
    EXPECT_TRUE(WaitWhileScrolling(tailShown, report, 2 * passTicks));
    EXPECT_TRUE(WaitWhileScrolling(blank, report, 2 * passTicks));
    EXPECT_TRUE(WaitWhileScrolling([&] { return CountPixels(Shot(), kText) > 20; }, report,
                                   2 * passTicks));
    draw->Kill();
  }
}

TEST_F(DrawTest, reload_look_applies_hand_edited_stay_on_top_and_font_to_the_same_window) {
  Start("fixedtext=Zentaline\nfontsize=12\nleft=60\ntop=500\nwidth=500\n");
  const xcb_window_t created = window;
  const int smallHeight = Geometry()->height;
  EXPECT_FALSE(x.HasState(window, "_NET_WM_STATE_ABOVE"));

  Set("stayontop", "1");
  Set("fontsize", "30");
  Send({"0"});
  EXPECT_TRUE(WaitUntil([&] {
    return x.HasState(window, "_NET_WM_STATE_ABOVE") && Geometry()->height > smallHeight;
  }));

  Set("stayontop", "0");
  Send({"0"});
  EXPECT_TRUE(WaitUntil([&] { return !x.HasState(window, "_NET_WM_STATE_ABOVE"); }));
  EXPECT_EQ(x.FindWindows("Zentaline Draw (0)"), std::vector<xcb_window_t>{created});
}

TEST_F(DrawTest, reload_all_takes_new_direction_and_speed_from_where_the_text_stands) {
  Start("fixedtext=Zentaline\nfontsize=18\nleft=60\ntop=400\nwidth=700\n"
        "drawinterval=100\nmovepix=4\nscrolldir=0\n");
  // Wait until the text has come well into the window, moving left.
  std::optional<QRect> box;
  ASSERT_TRUE(WaitUntil([&] {
    box = BoundingBox(Shot(), kText);
    return box && box->left() < 450 && box->left() > 200;
  }, 30s));

  Set("scrolldir", "1");
  Set("movepix", "15");
  Send({"2"});

  // Now it moves right by multiples of 15, starting from where it stood (a fresh start
  // would bring it in from the left edge).
  std::optional<QRect> first, second;
  ASSERT_TRUE(WaitUntil([&] {
    first = second;
    second = BoundingBox(Shot(), kText);
    return first && second && second->right() > first->right();
  }));
  EXPECT_EQ((second->right() - first->right()) % 15, 0);
  EXPECT_GT(second->left(), 100);
}

// A hand edit of fixedtext, or filename pointed at another file, shows after a reload-all
// code without any chginterval: at the end of the pass the new text comes in.
TEST_F(DrawTest, reload_all_shows_a_hand_edited_text_source_at_the_end_of_the_pass) {
  Start("fixedtext=ab\nfontsize=18\nleft=60\ntop=400\nwidth=700\ndrawinterval=2\nmovepix=8\n");
  // The width of the text while it stands whole inside the window.
  auto textWidth = [&] {
    const QImage shot = Shot();
    const auto box = BoundingBox(shot, kText);
    if (!box || box->left() <= 0 || box->right() >= shot.width() - 1) return 0;
    return box->width();
  };
  int shortWidth = 0;
  ASSERT_TRUE(WaitUntil([&] { return (shortWidth = textWidth()) > 0; }));
  ASSERT_LT(shortWidth, 60);

  Set("fixedtext", "abcdefghijklmnopqrstuvwxyz");
  Send({"2"});
  EXPECT_TRUE(WaitUntil([&] { return textWidth() > 200; })) << "the edited fixedtext";

  const std::string file = dir.Write("other.txt", "xy\n");
  Set("filename", file);
  Send({"2"});
  EXPECT_TRUE(WaitUntil([&] {
    const int width = textWidth();
    return width > 0 && width < 60;
  })) << "the file now named";
}

// The width of the image the window shows now, from its tick report; 0 before the first.
int ImageWidth(const std::string& report) {
  const std::vector<long long> image = ReportValues(report, "image");
  return image.empty() ? 0 : static_cast<int>(image[0]);
}

// A relative filename is found beside the settings file, from whatever directory the
// window was started.
TEST_F(DrawTest, a_relative_filename_is_found_beside_the_settings_file) {
  dir.Write("messages.txt", "xy\n");
  const std::string report = dir.File("report");
  Start("filename=messages.txt\nfontsize=18\nleft=60\ntop=400\nwidth=700\n", "0",
        {"ZENTALINE_TICK_REPORT=" + report}, "/");
  // Two letters, not the missing-file message (each of its lines is far wider).
  int width = 0;
  EXPECT_TRUE(WaitUntil([&] { return (width = ImageWidth(report)) > 0; }));
  EXPECT_LT(width, 200);
}

// A long file does not hold back another source: after a reload-all code the new text
// comes in at the end of the line's pass, not after the file's last line.
TEST_F(DrawTest, another_source_shows_at_the_end_of_the_pass_on_the_screen) {
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "line " + std::to_string(i) + " of a long message file\n";
  const std::string report = dir.File("report");
  Start("filename=" + dir.Write("long.txt", lines) +
            "\nfontsize=18\nleft=60\ntop=400\nwidth=700\ndrawinterval=2\nmovepix=8\n",
        "0", {"ZENTALINE_TICK_REPORT=" + report});
  ASSERT_TRUE(WaitUntil([&] { return ImageWidth(report) > 200; }));

  Set("filename", dir.Write("short.txt", "xy\n"));
  Send({"2"});
  EXPECT_TRUE(WaitUntil([&] {
    const int width = ImageWidth(report);
    return width > 0 && width < 200;
  })) << "the file now named";
}

TEST_F(DrawTest, unknown_code_changes_nothing) {
  Start("fixedtext=Zentaline\nfontsize=12\nleft=60\ntop=500\nwidth=500\n", "0",
        {"ZENTALINE_TICK_REPORT=" + dir.File("report")});
  const int height = Geometry()->height;
  Set("fontsize", "40");
  // Code 3 is acted on (or not) before the close; the window's size in the report the
  // close writes shows the font it left.
  Send({"3", "1"});
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_NE(dir.Read("report").find("\nwindow 500 " + std::to_string(height) + "\n"),
            std::string::npos)
      << dir.Read("report");
}

}  // namespace
}  // namespace zentaline::test
