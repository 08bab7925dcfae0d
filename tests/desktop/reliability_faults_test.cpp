// Faults around the real programs: the X server going away under them, the settings file
// deleted or replaced while everything runs, a message file rewritten in place, and
// long lines cut into pieces. ZENTALINE_SOAK=1 repeats the server's end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ini_file.h"
#include "reliability_support.h"

namespace zentaline::test {
namespace {

namespace fs = std::filesystem;

// Lines of `text` that are not Qt's note about a missing XDG_RUNTIME_DIR.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.find("XDG_RUNTIME_DIR") == std::string::npos) lines.push_back(line);
  return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& part) {
  int n = 0;
  for (const std::string& line : lines) n += line.find(part) != std::string::npos;
  return n;
}

long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// Starts a private X server (no window manager, no tray) on a free display; its name, or
// "" when it did not come up.
std::string StartXServer(std::optional<Child>& xvfb) {
  xvfb = Child::Start({"Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0",
                       "800x600x24"});
  if (!WaitUntil([&] { return xvfb->Output().find('\n') != std::string::npos; }, 20s)) return "";
  return ":" + xvfb->Output().substr(0, xvfb->Output().find('\n'));
}

// A private X server (no window manager, no tray) for this test alone, on a free display.
TEST(reliability_faults, x_server_going_away_ends_every_program_with_one_line) {
  const int rounds = Soak() ? 5 : 1;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    std::optional<Child> xvfb;
    const std::string display = StartXServer(xvfb);
    ASSERT_FALSE(display.empty()) << xvfb->Errors();
    fs::create_directory(dir.File("runtime"));
    fs::permissions(dir.File("runtime"), fs::perms::owner_all);

    // Window 1 of the controller fails its start and has its error box open when the
    // server goes away.
    const std::string ini = dir.Write(
        "zentaline.ini", "[SYSTEM]\nchildcount=2\nreadinterval=200\nexename=" + bin("draw") +
                             "\n[WINDOW0]\nfixedtext=zero\n[WINDOW1]\nbackcolor=zz\n"
                             "[WINDOW7]\nfixedtext=seven\ndrawinterval=0\n");
    const std::vector<std::string> env = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                          "XDG_RUNTIME_DIR=" + dir.File("runtime"),
                                          "ZENTALINE_INI=" + ini};
    Child controller = Child::Start({bin("controller")}, {.env = env});
    Caption draw = StartCaption(dir, ini, "7", env);
    ASSERT_TRUE(WaitUntil([&] {
      return ProcessesWithEnv("draw", "DISPLAY", display).size() == 3;
    }, 30s)) << controller.Errors();
    ASSERT_TRUE(WaitUntil([&] {
      const auto report = ReadTickReport(draw.tickReport);
      return report && report->handled > 0;
    }, 30s)) << draw.process.Errors();
    // Window 1's box says so on standard error (the controller's) as it opens.
    ASSERT_TRUE(WaitUntil([&] {
      return controller.Errors().find("キー backcolor") != std::string::npos;
    }, 30s)) << controller.Errors();
    // The controller's window 0 and window 7 are up and window 1's error box is open (no
    // window manager runs here, so xdotool looks through the whole window tree).
    const auto shown = [&](const char* title) {
      return !zentaline::test::Run({"xdotool", "search", "--onlyvisible", "--name", title},
                                   {.env = {"DISPLAY=" + display}})
                  .out.empty();
    };
    ASSERT_TRUE(WaitUntil([&] {
      return shown("^Zentaline Draw \\(0\\)$") && shown("^Zentaline Draw \\(7\\)$") &&
             shown("^Zentaline Draw$");
    }, 30s)) << controller.Errors();

    const auto start = std::chrono::steady_clock::now();
    xvfb->Kill();
    const auto drawStatus = draw.process.Wait(20s);
    const long long drawMs = MsSince(start);
    const auto controllerStatus = controller.Wait(20s);
    const long long controllerMs = MsSince(start);
    ASSERT_TRUE(drawStatus) << "draw still runs";
    ASSERT_TRUE(controllerStatus) << "controller still runs";
    EXPECT_TRUE(WaitUntil([&] {
      return ProcessesWithEnv("draw", "DISPLAY", display).empty() &&
             ProcessesWithEnv("controller", "DISPLAY", display).empty();
    }, 20s));
    const long long allMs = MsSince(start);

    // Exit codes, not signals (no core dump).
    EXPECT_EQ(drawStatus->signal, 0);
    EXPECT_NE(drawStatus->exitCode, 0);
    EXPECT_EQ(controllerStatus->signal, 0);
    EXPECT_NE(controllerStatus->exitCode, 0);
    const auto drawLines = Lines(draw.process.Errors());
    EXPECT_EQ(drawLines.size(), 1u) << draw.process.Errors();
    EXPECT_EQ(Count(drawLines, "X11 connection broke"), 1) << draw.process.Errors();
    // The controller's children write to its standard error: one line from each of the
    // three and the two of window 1's error box, besides its note that no tray exists on
    // this bare server.
    const auto controllerLines = Lines(controller.Errors());
    EXPECT_EQ(Count(controllerLines, "X11 connection broke"), 3) << controller.Errors();
    EXPECT_EQ(Count(controllerLines, "は整数ではありません"), 1) << controller.Errors();
    EXPECT_EQ(controllerLines.size() - Count(controllerLines, "notification area"), 5u)
        << controller.Errors();
    std::printf("server gone: draw ended after %lld ms, controller after %lld ms, all after %lld ms\n",
                drawMs, controllerMs, allMs);
  }
}

// Qt's connection is built on Xlib, which notices the server's end too when Qt flushes
// through it at the end of a pass of the event loop: held up there, Xlib notices it every
// time, and the line is the same.
TEST(reliability_faults, x_server_going_away_while_xlib_flushes_ends_with_the_same_line) {
  TempDir dir;
  std::optional<Child> xvfb;
  const std::string display = StartXServer(xvfb);
  ASSERT_FALSE(display.empty()) << xvfb->Errors();
  const std::string ini =
      dir.Write("zentaline.ini", "[WINDOW7]\nfixedtext=seven\ndrawinterval=0\n");
  Caption draw = StartCaption(dir, ini, "7",
                              {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                               "LD_PRELOAD=" + tool("slow_xlib_flush.so")});
  ASSERT_TRUE(WaitUntil([&] {
    const auto report = ReadTickReport(draw.tickReport);
    return report && report->handled > 0;
  }, 30s)) << draw.process.Errors();

  xvfb->Kill();
  const auto status = draw.process.Wait(20s);
  ASSERT_TRUE(status) << "draw still runs";
  EXPECT_EQ(status->signal, 0);
  EXPECT_NE(status->exitCode, 0);
  const auto lines = Lines(draw.process.Errors());
  EXPECT_EQ(lines.size(), 1u) << draw.process.Errors();
  EXPECT_EQ(Count(lines, "The X11 connection broke (error 1). Did the X11 server die?"), 1)
      << draw.process.Errors();
}

TEST(reliability_faults, settings_file_gone_gives_defaults_and_the_next_write_restores_it) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> replace;
    bool writable;  // whether the windows' writes at close succeed
  };
  const Case cases[] = {
      {"deleted", [](const std::string& p) { fs::remove(p); }, true},
      {"dangling symbolic link",
       [](const std::string& p) {
         fs::remove(p);
         fs::create_symlink(p + ".nowhere", p);
       },
       true},
      // Root reads a file of mode 000 all the same, so the unreadable file is a directory.
      {"directory",
       [](const std::string& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       false},
  };
  XDesktop x;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    constexpr int kWindows = 2;
    std::string content = "[SYSTEM]\nchildcount=2\nreadinterval=100\nexename=" + bin("draw") + "\n";
    for (int i = 0; i < kWindows; ++i)
      content += "[WINDOW" + std::to_string(i) +
                 "]\nfixedtext=Zentaline\nfontname=DejaVu Sans\nscrolldir=2\nleft=" +
                 std::to_string(100 + 300 * i) + "\ntop=300\nwidth=250\nheight=60\n";
    const std::string ini = dir.Write("zentaline.ini", content);
    Child controller = Child::Start({bin("controller")}, {.env = {"ZENTALINE_INI=" + ini}});
    std::vector<xcb_window_t> windows(kWindows);
    for (int i = 0; i < kWindows; ++i) {
      ASSERT_TRUE(WaitUntil([&] { return (windows[i] = CaptionWindow(x, std::to_string(i))) != 0; },
                            30s));
      ASSERT_TRUE(WaitUntil([&] {
        return x.Geometry(windows[i]) == XDesktop::Rect{100 + 300 * i, 300, 250, 60};
      }));
    }

    c.replace(ini);
    // The watcher notices and every window reloads: every key now has its default, so
    // the window stands at 0, 0 across the whole desktop.
    const int desktopWidth = x.ScreenSize().width;
    for (int i = 0; i < kWindows; ++i) {
      EXPECT_TRUE(WaitUntil([&] {
        const auto g = x.Geometry(windows[i]);
        return g && g->x == 0 && g->y == 0 && g->width == desktopWidth;
      }, 10s)) << "window " << i;
    }

    controller.Signal(SIGTERM);
    if (!c.writable) {
      // Each window shows the write error and closes all the same.
      for (const ProcessInfo& p : ProcessesOnThisDisplay("draw")) {
        xcb_window_t box = 0;
        EXPECT_TRUE(WaitUntil([&] { return (box = MessageBoxOf(x, p.pid)) != 0; }, 20s));
        if (box != 0) DismissMessageBox(x, box);
      }
    }
    ASSERT_TRUE(controller.Wait(30s));
    EXPECT_TRUE(WaitUntil([] { return ProcessesOnThisDisplay("draw").empty(); }, 30s));

    if (!c.writable) {
      EXPECT_TRUE(fs::is_directory(ini));
      fs::remove(ini);
      // The next write, once the path is free again, creates the file.
      Caption again = StartCaption(dir, ini, "0");
      ASSERT_TRUE(WaitUntil([&] { return CaptionWindow(x, "0") != 0; }, 30s));
      Broadcast({"1"});
      ASSERT_TRUE(again.process.Wait(30s));
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ini)));
    EXPECT_EQ(StoredGeometry(ini, "WINDOW0").count("left"), 1u);
    EXPECT_EQ(IniFile(ini).ReadString("WINDOW0", "left", ""), "0");
  }
}

// The message file rewritten in place (truncated, then written in two halves) while the
// window reloads it every second: each reload shows a part of what the file held, never
// more, and once the writes stop the next reload shows the whole new text.
TEST(reliability_faults, message_file_rewritten_in_place_shows_only_what_it_held) {
  XDesktop x;
  TempDir dir;
  const std::string oldText = "old\nold\n";
  const std::string newText = "the new and longer text\nline two\nline three\nline four\n";
  const std::string text = dir.Write("messages.txt", oldText);
  dir.Write("final.txt", newText);
  const std::string look = "fontname=DejaVu Sans\nfontsize=12\nscrolldir=2\nmovepix=20\n"
                           "drawinterval=5\nchginterval=1\nwidth=400\nheight=100\ntop=200\n";
  const std::string ini = dir.Write("zentaline.ini", "[WINDOW0]\nfilename=" + text + "\n" + look +
                                                         "[WINDOW1]\nfilename=" +
                                                         dir.File("final.txt") + "\n" + look +
                                                         "left=500\n");
  Caption window = StartCaption(dir, ini, "0");
  Caption reference = StartCaption(dir, ini, "1");
  std::optional<TickReport> full;
  ASSERT_TRUE(WaitUntil([&] {
    full = ReadTickReport(reference.tickReport);
    return full && full->handled > 0 && full->imageWidth > 0;
  }, 30s));

  std::atomic<bool> stop = false;
  std::thread writer([&] {
    for (int round = 0; !stop; ++round) {
      const std::string& content = round % 2 == 0 ? newText : oldText;
      const int fd = ::open(text.c_str(), O_WRONLY | O_TRUNC);
      if (fd < 0) return;
      const std::size_t half = content.size() / 2;
      [[maybe_unused]] ssize_t a = ::write(fd, content.data(), half);
      std::this_thread::sleep_for(2ms);
      [[maybe_unused]] ssize_t b = ::write(fd, content.data() + half, content.size() - half);
      ::close(fd);
      std::this_thread::sleep_for(3ms);
    }
  });
  int largerThanFile = 0;
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(100ms);
    if (const auto report = ReadTickReport(window.tickReport)) {
      largerThanFile += report->imageWidth > full->imageWidth || report->imageHeight > full->imageHeight;
    }
  }
  stop = true;
  writer.join();
  dir.Write("messages.txt", newText);
  EXPECT_EQ(largerThanFile, 0);
  EXPECT_TRUE(WaitUntil([&] {
    const auto report = ReadTickReport(window.tickReport);
    return report && report->imageWidth == full->imageWidth &&
           report->imageHeight == full->imageHeight;
  }, 10s));
  EXPECT_TRUE(window.process.Running());
  Broadcast({"1"});
  EXPECT_TRUE(window.process.Wait(20s));
  EXPECT_TRUE(reference.process.Wait(20s));
}

// A line longer than a piece is cut on a character boundary: the first piece of 4094 'x'
// and a character that straddles the cut shows the 'x' alone (as wide as a line of only
// those), in UTF-8 and in Shift_JIS, not with a replacement glyph for a lone lead byte.
TEST(reliability_faults, long_lines_are_cut_between_characters) {
  XDesktop x;
  TempDir dir;
  const std::string xs(4094, 'x');
  const std::string look = "fontname=DejaVu Sans\nfontsize=8\nmovepix=1\ndrawinterval=1000\n";
  std::string ini;
  // The third, without a line end, shows the 'x' alone.
  const char* texts[] = {"\xE3\x81\x82" "END\n", "\x82\xA0" "END\n", ""};
  for (int i = 0; i < 3; ++i) {
    const std::string file = dir.Write("text" + std::to_string(i) + ".txt", xs + texts[i]);
    ini += "[WINDOW" + std::to_string(i) + "]\nfilename=" + file + "\n" + look;
  }
  ini = dir.Write("zentaline.ini", ini);
  std::vector<Caption> windows;
  for (const char* number : {"0", "1", "2"}) windows.push_back(StartCaption(dir, ini, number));
  std::optional<TickReport> reports[3];
  EXPECT_TRUE(WaitUntil([&] {
    for (int i = 0; i < 3; ++i) {
      reports[i] = ReadTickReport(windows[static_cast<std::size_t>(i)].tickReport);
      if (!reports[i] || reports[i]->imageWidth == 0) return false;
    }
    return true;
  }, 30s));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "UTF-8" : "Shift_JIS");
    ASSERT_TRUE(reports[i] && reports[2]);
    EXPECT_EQ(reports[i]->imageWidth, reports[2]->imageWidth);
  }
  Broadcast({"1"});
  for (Caption& window : windows) EXPECT_TRUE(window.process.Wait(20s));
}

}  // namespace
}  // namespace zentaline::test
