// The caption window's Wayland face on a headless sway (scripts/wayland-desktop): where the
// file puts it, its layer above or below other windows, that it is no toplevel, its
// transparency, and what it writes back on close. What the compositor shows is read from
// screenshots of the layout.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ini_file.h"
#include "test_support.h"
#include "wayland_desktop.h"

namespace zentaline::test {
namespace {

constexpr QRgb kBack = qRgb(0x00, 0xff, 0x00);
constexpr QRgb kText = qRgb(0xff, 0x00, 0xff);
constexpr QRgb kToplevel = qRgb(0x20, 0x40, 0xc0);

bool NotBackground(QRgb pixel) { return pixel != (kWaylandBackground | 0xFF000000u); }

// The outputs of scripts/wayland-desktop in the layout (the second with --outputs 2).
const QRect kFirstOutput(0, 0, 1280, 1024);
const QRect kSecondOutput(1280, 0, 800, 600);

class CaptionWaylandTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (draw && draw->Running()) draw->Kill();
    if (toplevel && toplevel->Running()) toplevel->Kill();
  }

  // Writes [WINDOW0] with green back, magenta text in DejaVu Sans and `keys`, and starts
  // `draw 0` on the Wayland face with `env` added to its environment.
  void Start(const std::string& keys, const std::vector<std::string>& env = {}) {
    ini = dir.Write("zentaline.ini", "[WINDOW0]\nfontname=DejaVu Sans\nfontsize=20\n"
                                     "backcolor=0000ff00\nfontcolor=00ff00ff\n" + keys);
    std::vector<std::string> environment = env;
    environment.push_back("ZENTALINE_INI=" + ini);
    environment.push_back("ZENTALINE_DRAW_FACE=wayland");
    draw = Child::Start({bin("draw"), "0"}, {.env = environment});
  }

  // control_send with `args`: the codes, bare or as the controller of a settings file
  // sends them.
  void Send(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {tool("control_send")};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult r = zentaline::test::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  // What the tick report says now; "" before its first write.
  std::string Report(const std::string& path) const {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

  // Waits until the screen shows the window's pixels exactly in `rect`, looking at the
  // outputs in `outputs`.
  void ExpectShownAt(const QRect& rect, const std::vector<QRect>& outputs = {kFirstOutput}) {
    std::optional<QRect> box;
    EXPECT_TRUE(WaitUntil([&] {
      box = Drawn(outputs);
      return box == rect;
    }, 20s)) << "shown at " << (box ? box->x() : -1) << "," << (box ? box->y() : -1) << " "
             << (box ? box->width() : -1) << "x" << (box ? box->height() : -1) << "\n"
             << draw->Errors();
  }

  void CloseAndExpectSaved(int left, int top, int width) {
    draw->Signal(SIGTERM);
    const std::optional<ExitStatus> status = draw->Wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->exitCode, 0) << draw->Errors();
    IniFile file(ini);
    EXPECT_EQ(file.ReadString("WINDOW0", "left", ""), std::to_string(left));
    EXPECT_EQ(file.ReadString("WINDOW0", "top", ""), std::to_string(top));
    EXPECT_EQ(file.ReadString("WINDOW0", "width", ""), std::to_string(width));
  }

  // Where the screen shows anything but the desktop's background on `outputs`.
  static std::optional<QRect> Drawn(const std::vector<QRect>& outputs) {
    const QImage shot = WaylandShot();
    std::optional<QRect> all;
    for (const QRect& output : outputs) {
      if (const std::optional<QRect> box = PixelBox(shot, output, NotBackground))
        all = all ? (*all | *box) : *box;
    }
    return all;
  }

  // The later window of kToplevel's colour covers the first output to its corners.
  static bool FillsFirstOutput(const QImage& shot) {
    return CountColor(shot, QRect(0, 0, 50, 50), kToplevel) == 2500 &&
           CountColor(shot, QRect(kFirstOutput.right() - 49, kFirstOutput.bottom() - 49, 50, 50),
                      kToplevel) == 2500;
  }

  TempDir dir;
  std::string ini;
  std::optional<Child> draw;
  std::optional<Child> toplevel;
};

TEST_F(CaptionWaylandTest, placed_where_the_file_says_and_saved_where_it_stands) {
  struct Case {
    const char* why;
    std::string keys;
    QRect shown;
    int savedLeft, savedTop;
  } cases[] = {
      {"on the output, where asked", "left=100\ntop=200\n", QRect(100, 200, 800, 0), 100, 200},
      {"right of every output: onto the nearest one's edge, the file's place kept",
       "left=5000\ntop=300\n", QRect(480, 300, 800, 0), 5000, 300},
      {"above the output: at its top", "left=40\ntop=-900\n", QRect(40, 0, 800, 0), 40, -900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Start("fixedtext=Alpha\nwidth=800\nstayontop=1\n" + c.keys);
    // The height follows the font: the first wait finds it, the second checks the place.
    std::optional<QRect> box;
    ASSERT_TRUE(WaitUntil([&] {
      box = Drawn({kFirstOutput});
      return box.has_value() && box->width() == 800;
    }, 20s)) << draw->Errors();
    QRect expected = c.shown;
    expected.setHeight(box->height());
    ExpectShownAt(expected);
    CloseAndExpectSaved(c.savedLeft, c.savedTop, 800);
    // The height follows the text, as the file (which gives none) says.
    EXPECT_EQ(IniFile(ini).ReadString("WINDOW0", "height", "<missing>"), "<missing>");
  }
}

TEST_F(CaptionWaylandTest, no_toplevel_and_above_a_later_window_only_when_kept_on_top) {
  struct Case {
    const char* why;
    const char* stayOnTop;
    bool coveredByLater;
  } cases[] = {
      {"stayontop=1: the overlay layer, above every window", "1", false},
      {"stayontop=0: the bottom layer, a later window covers it", "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Start(std::string("fixedtext=Alpha\nleft=100\ntop=200\nwidth=600\nstayontop=") +
          c.stayOnTop + "\n");
    const QRect area(100, 200, 600, 10);
    ASSERT_TRUE(WaitUntil([&] { return CountColor(WaylandShot(), area, kBack) > 3000; }, 20s))
        << draw->Errors();

    toplevel = Child::Start({tool("wayland_toplevel"), "2040c0"});
    // The later window fills the output (sway tiles it): seen once it shows in the output's
    // far corners, away from the caption window (its first buffer may still be smaller).
    ASSERT_TRUE(WaitUntil([&] { return FillsFirstOutput(WaylandShot()); }, 20s))
        << toplevel->Errors();
    const QImage shot = WaylandShot();
    EXPECT_EQ(CountColor(shot, area, kToplevel), c.coveredByLater ? 6000 : 0);

    // The compositor lists the later window as a toplevel, and the caption window not.
    const std::vector<pid_t> pids = WaylandTreePids();
    EXPECT_NE(std::find(pids.begin(), pids.end(), toplevel->pid()), pids.end());
    EXPECT_EQ(std::find(pids.begin(), pids.end(), draw->pid()), pids.end());

    toplevel->Signal(SIGTERM);
    toplevel->Wait();
    CloseAndExpectSaved(100, 200, 600);
  }
}

TEST_F(CaptionWaylandTest, transparent_shows_the_desktop_through_key_pixels) {
  struct Case {
    const char* why;
    const char* text;
  } cases[] = {
      {"a short line: drawn into the window's own buffer", "Alpha Beta"},
      {"a line wider than the window: a crop of the image's buffer",
       "A caption line that is much wider than its window, so that it covers all of it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Start(std::string("fixedtext=") + c.text +
          "\nleft=100\ntop=200\nwidth=300\ntransparent=1\nstayontop=1\n");
    // The window's rows (about 31 at this font) and a few below.
    const QRect area(100, 200, 300, 40);
    QImage shot;
    // Drawn once its text shows; no key pixel is seen, the desktop is seen around the text.
    ASSERT_TRUE(WaitUntil([&] {
      shot = WaylandShot();
      return CountColor(shot, area, kText) > 20;
    }, 20s)) << draw->Errors();
    EXPECT_EQ(CountColor(shot, kFirstOutput, kBack), 0);
    EXPECT_GT(CountColor(shot, area, kWaylandBackground), area.width() * area.height() / 2);
    // Every pixel of the text is the text colour or the desktop's (no blended edge), and
    // nothing shows outside the window.
    const std::optional<QRect> drawn = PixelBox(shot, kFirstOutput, [](QRgb pixel) {
      return pixel != (kWaylandBackground | 0xFF000000u) && pixel != (kText | 0xFF000000u);
    });
    EXPECT_FALSE(drawn.has_value());
    const std::optional<QRect> text = PixelBox(shot, kFirstOutput, NotBackground);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(area.contains(*text));
    CloseAndExpectSaved(100, 200, 300);
  }
}

TEST_F(CaptionWaylandTest, a_line_wider_than_the_window_fills_it_and_moves_classic_and_smooth) {
  for (const char* smooth : {"0", "1"}) {
    SCOPED_TRACE(std::string("smooth=") + smooth);
    Start(std::string("fixedtext=A caption line that is much wider than its window, so that it "
                      "covers all of it\nleft=100\ntop=200\nwidth=300\nmovepix=1\nstayontop=1\n"
                      "smooth=") + smooth + "\n");
    std::optional<QRect> box;
    ASSERT_TRUE(WaitUntil([&] {
      box = Drawn({kFirstOutput});
      return box.has_value() && box->width() == 300;
    }, 20s)) << draw->Errors();
    // Once the line has come in, the window is all text and back colour, and the text moves.
    const int height = box->height();
    ExpectShownAt(QRect(100, 200, 300, height));
    const QRect area(100, 200, 300, height);
    QImage first;
    ASSERT_TRUE(WaitUntil([&] {
      first = WaylandShot();
      return CountColor(first, area, kText) > 50;
    }, 20s));
    EXPECT_TRUE(WaitUntil([&] { return WaylandShot().copy(area) != first.copy(area); }, 20s));
    CloseAndExpectSaved(100, 200, 300);
  }
}

TEST_F(CaptionWaylandTest, click_through_lets_the_pointer_pass_until_code_2_turns_it_off) {
  Child holder = Child::Start({tool("wayland_pointer"), "1280", "1024"});
  ASSERT_TRUE(WaitUntil([&] { return holder.Output() == "ready\n"; }, 20s)) << holder.Errors();
  // A window beneath the caption window, over the whole output, that says where the pointer
  // presses it.
  toplevel = Child::Start({tool("wayland_toplevel"), "2040c0"});
  ASSERT_TRUE(WaitUntil([&] { return FillsFirstOutput(WaylandShot()); }, 20s))
      << toplevel->Errors();
  const std::string report = dir.File("ticks");
  Start("fixedtext=Alpha\nleft=100\ntop=200\nwidth=600\nstayontop=1\nclickthrough=1\n",
        {"ZENTALINE_TICK_REPORT=" + report});
  const auto ticks = [&] {
    std::ifstream file(report);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  };
  // Where the caption window's back colour shows (each of its columns has some above and
  // below the text).
  std::optional<QRect> box;
  const auto shownAt = [&](const QPoint& topLeft) {
    return WaitUntil([&] {
      box = PixelBox(WaylandShot(), kFirstOutput,
                     [](QRgb pixel) { return pixel == (kBack | 0xFF000000u); });
      return box && box->topLeft() == topLeft && box->width() == 600;
    }, 20s);
  };
  const auto where = [&] {
    return box ? std::to_string(box->x()) + "," + std::to_string(box->y()) + " " +
                     std::to_string(box->width()) + "x" + std::to_string(box->height())
               : std::string("nowhere");
  };
  ASSERT_TRUE(shownAt(QPoint(100, 200))) << where() << "\n" << draw->Errors();
  const int height = box->height();
  const auto drag = [&] {
    const RunResult r = zentaline::test::Run({tool("wayland_pointer"), "1280", "1024", "400,210",
                                              "down", "450,260", "500,310", "up"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  };
  // The press on the caption window reaches the window beneath, and the drag moves nothing.
  drag();
  EXPECT_TRUE(WaitUntil([&] {
    return toplevel->Output().find("press 400 210\n") != std::string::npos;
  }, 20s)) << toplevel->Output();
  EXPECT_TRUE(shownAt(QPoint(100, 200))) << where();

  IniFile(ini).WriteString("WINDOW0", "clickthrough", "0");
  Send({"--settings", ini, "2"});
  // Draggable again once code 2 has been acted on (its count in the tick report): the window
  // has given the compositor its input region by then.
  ASSERT_TRUE(WaitUntil([&] { return ticks().find("\ncontrol 1\n") != std::string::npos; }, 20s))
      << ticks();
  drag();
  EXPECT_TRUE(shownAt(QPoint(200, 300))) << where() << "\n" << draw->Errors();
  EXPECT_EQ(box ? box->height() : -1, height);
  const std::string beneath = toplevel->Output();
  EXPECT_EQ(beneath.find("press", beneath.find("press") + 1), std::string::npos)
      << "a press went through the caption window:\n" << beneath;
  CloseAndExpectSaved(200, 300, 600);
}

// Without an X display the codes come on the session bus, and only as the controller of
// the window's settings file sends them: from the owner of its bus name, with exactly the
// code as argument.
TEST_F(CaptionWaylandTest, bus_codes_only_from_the_controllers_name_and_with_the_code_alone) {
  const std::string report = dir.File("ticks");
  Start("fixedtext=Alpha\nleft=100\ntop=200\nwidth=600\n",
        {"ZENTALINE_TICK_REPORT=" + report, "DISPLAY"});
  ASSERT_TRUE(WaitUntil([&] { return Report(report).find("\nhandled ") != std::string::npos; }, 20s))
      << draw->Errors();
  // A close from a connection that owns no controller's name, one from the owner of
  // another settings file's name, and one from the right owner with an argument too many.
  Send({"1"});
  Send({"--settings", dir.File("other.ini"), "1"});
  Send({"--settings", ini, "--extra-argument", "1"});
  // A look reload after them, as the controller sends it: once it has been acted on, the
  // window has had the others.
  Send({"--settings", ini, "0"});
  EXPECT_TRUE(WaitUntil([&] { return Report(report).find("\ncontrol 1\n") != std::string::npos; }, 20s))
      << Report(report);
  EXPECT_TRUE(draw->Running());
  Send({"--settings", ini, "1"});
  const std::optional<ExitStatus> status = draw->Wait(20s);
  ASSERT_TRUE(status.has_value()) << "still running after the controller's close";
  EXPECT_EQ(status->exitCode, 0) << draw->Errors();
}

// Run on a desktop of two outputs: 1280x1024 at 0,0 and 800x600 at 1280,0.
TEST_F(CaptionWaylandTest, two_outputs_on_the_second_and_between_them) {
  struct Case {
    const char* why;
    std::string keys;
    int shownLeft;
    // Shown at this top, or at the second output's bottom edge when it is -1.
    int shownTop;
    int savedLeft, savedTop;
  } cases[] = {
      {"on the second output, in layout coordinates", "left=1300\ntop=50\n", 1300, 50, 1300, 50},
      {"below the second output and off its right: pulled onto it, the file's place kept",
       "left=1900\ntop=650\n", 1680, -1, 1900, 650},
      {"nearer the first output: onto the first", "left=1500\ntop=900\n", 880, 900, 1500, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Start("fixedtext=Alpha\nstayontop=1\nwidth=400\n" + c.keys);
    std::optional<QRect> box;
    ASSERT_TRUE(WaitUntil([&] {
      box = Drawn({kFirstOutput, kSecondOutput});
      return box.has_value() && box->width() == 400;
    }, 20s)) << draw->Errors();
    const int height = box->height();
    const int top = c.shownTop >= 0 ? c.shownTop : kSecondOutput.bottom() + 1 - height;
    ExpectShownAt(QRect(c.shownLeft, top, 400, height), {kFirstOutput, kSecondOutput});
    CloseAndExpectSaved(c.savedLeft, c.savedTop, 400);
  }
}

// Run on a desktop of two outputs, to which a third one comes.
TEST_F(CaptionWaylandTest, two_outputs_a_window_off_them_goes_where_the_file_says_once_an_output_is_there) {
  Start("fixedtext=Alpha\nstayontop=1\nleft=2100\ntop=50\nwidth=400\n");
  std::optional<QRect> box;
  ASSERT_TRUE(WaitUntil([&] {
    box = Drawn({kFirstOutput, kSecondOutput});
    return box.has_value() && box->width() == 400;
  }, 20s)) << draw->Errors();
  const int height = box->height();
  // Right of every output: on the nearest one's right edge.
  ExpectShownAt(QRect(1680, 50, 400, height), {kFirstOutput, kSecondOutput});
  // An output comes right of the second one (sway's headless backend makes one).
  const RunResult r = zentaline::test::Run({"swaymsg", "create_output"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::vector<QRect> outputs;
  ASSERT_TRUE(WaitUntil([&] {
    outputs = WaylandOutputs();
    return outputs.size() == 3;
  }, 20s));
  ASSERT_TRUE(std::any_of(outputs.begin(), outputs.end(),
                          [](const QRect& o) { return o.contains(2100, 50); }));
  ExpectShownAt(QRect(2100, 50, 400, height), outputs);
  CloseAndExpectSaved(2100, 50, 400);
}

}  // namespace
}  // namespace zentaline::test
