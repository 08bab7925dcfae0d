// The tray program on a virtual desktop with an XEmbed tray: it starts the caption windows,
// its tray menu opens on a right-button release, the about box, the watcher's reload,
// both ways to exit (menu entry and SIGTERM), one controller per settings file steered
// from the command line, and its command-line and start-up errors.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "ini_file.h"
#include "instance_request.h"
#include "test_support.h"
#include "x_desktop.h"

using namespace zentaline::test;

namespace {

std::string DrawTitle(int i) { return "Zentaline Draw (" + std::to_string(i) + ")"; }

// A settings file with `count` caption windows of the real draw program, each a strip of
// black text on white, one above the other.
std::string WriteSettings(const TempDir& dir, int count, const std::string& system,
                          const std::string& window = "") {
  std::string text = "[SYSTEM]\nchildcount=" + std::to_string(count) + "\nexename=" + bin("draw") +
                     "\n" + system;
  for (int i = 0; i < count; ++i) {
    text += "[WINDOW" + std::to_string(i) + "]\nfixedtext=Zentaline 日本語 ticker " +
            std::to_string(i) + "\nfontname=DejaVu Sans\nfontsize=16\nleft=40\ntop=" +
            std::to_string(60 + 70 * i) + "\nwidth=500\ndrawinterval=5\n" + window;
  }
  return dir.Write("zentaline.ini", text);
}

void Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Zombie children of `parent`: ended but not collected.
int Zombies(pid_t parent) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    char state = 0;
    pid_t ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent && state == 'Z') ++count;
  }
  return count;
}

bool HasText(XDesktop& x, xcb_window_t window) {
  const auto rect = x.Geometry(window);
  return rect && CountPixels(x.Grab(*rect), qRgb(0, 0, 0), 60) > 20;
}

std::vector<xcb_window_t> WaitForCaptionWindows(XDesktop& x, int count) {
  std::vector<xcb_window_t> windows;
  for (int i = 0; i < count; ++i) {
    std::vector<xcb_window_t> found;
    EXPECT_TRUE(WaitUntil([&] { return (found = x.FindWindows(DrawTitle(i))).size() == 1; }, 20s))
        << DrawTitle(i);
    windows.push_back(found.empty() ? 0 : found[0]);
  }
  return windows;
}

// Every caption window has written its place into its section; the size nobody changed
// stays as the file gives it (500 wide, the text's height).
void ExpectGeometrySaved(const std::string& ini, int count) {
  zentaline::IniFile file(ini);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(DrawTitle(i));
    const std::string section = "WINDOW" + std::to_string(i);
    for (const char* key : {"left", "top"})
      EXPECT_NE(file.ReadString(section, key, "missing"), "missing") << key;
    EXPECT_EQ(file.ReadString(section, "width", ""), "500");
    EXPECT_EQ(file.ReadString(section, "height", "missing"), "missing");
  }
}

void OpenTrayMenu(XDesktop& x, pid_t pid) {
  xcb_window_t icon = 0;
  ASSERT_TRUE(WaitUntil([&] { return (icon = x.TrayIcon(pid)) != 0; }, 20s));
  Xdotool({"mousemove", "--window", std::to_string(icon), "8", "8", "click", "3"});
  ASSERT_TRUE(WaitUntil([&] { return x.PopupShown(pid); }));
}

Child StartController(const std::string& ini) {
  RunOptions options;
  options.env = {"ZENTALINE_INI=" + ini};
  return Child::Start({bin("controller")}, options);
}

// The controller run to its end with `args` for the settings file `ini`.
RunResult RunController(const std::string& ini, const std::vector<std::string>& args,
                        std::vector<std::string> env = {}) {
  std::vector<std::string> argv = {bin("controller")};
  argv.insert(argv.end(), args.begin(), args.end());
  env.push_back("ZENTALINE_INI=" + ini);
  return zentaline::test::Run(argv, {.env = env, .timeout = 20s});
}

bool OneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

// A connection straight to the socket of the controller for `ini` on this display, as any
// program of this user could make it; -1 when none could be made.
int RawConnect(const std::string& ini) {
  const char* display = std::getenv("DISPLAY");
  const std::string key = zentaline::controller::InstanceKey(
      std::filesystem::canonical(ini).string(),
      zentaline::controller::NormalizedDisplay(display != nullptr ? display : ""));
  const std::string path =
      std::string(std::getenv("XDG_RUNTIME_DIR")) + "/zentaline-" + key + ".socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The answer code on a connection, once it comes; -1 when none comes in time.
int AnswerOn(int fd, std::chrono::milliseconds timeout = 20s) {
  pollfd waiting{fd, POLLIN, 0};
  unsigned char code = 0;
  const bool answered = ::poll(&waiting, 1, static_cast<int>(timeout.count())) == 1 &&
                        ::recv(fd, &code, 1, MSG_DONTWAIT) == 1;
  return answered ? code : -1;
}

// Sends `bytes` as one packet straight to the controller's socket and returns the answer
// code; -1 for none.
int RawRequest(const std::string& ini, const std::string& bytes) {
  const int fd = RawConnect(ini);
  if (fd < 0) return -1;
  const bool sent =
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  const int code = sent ? AnswerOn(fd) : -1;
  ::close(fd);
  return code;
}

int ControllersOnThisDisplay() {
  return static_cast<int>(ProcessesOnThisDisplay("controller").size());
}

}  // namespace

TEST(controller_desktop, starts_the_windows_and_serves_menu_about_box_and_exit) {
  TempDir dir;
  const std::string ini = WriteSettings(dir, 3, "readinterval=0\n");
  Child controller = StartController(ini);
  XDesktop x;
  const std::vector<xcb_window_t> windows = WaitForCaptionWindows(x, 3);
  ASSERT_EQ(windows.size(), 3u);
  for (xcb_window_t w : windows) EXPECT_TRUE(WaitUntil([&] { return HasText(x, w); }));

  // The menu opens when the right button is released over the icon, not on the press.
  xcb_window_t icon = 0;
  ASSERT_TRUE(WaitUntil([&] { return (icon = x.TrayIcon(controller.pid())) != 0; }, 20s));
  Xdotool({"mousemove", "--window", std::to_string(icon), "8", "8", "mousedown", "3"});
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(x.PopupShown(controller.pid()));
  Xdotool({"mouseup", "3"});
  ASSERT_TRUE(WaitUntil([&] { return x.PopupShown(controller.pid()); }));

  // Its access key A opens the about box; its OK button closes it.
  Xdotool({"key", "a"});
  std::vector<xcb_window_t> about;
  ASSERT_TRUE(WaitUntil([&] { return (about = x.FindWindows("バージョン情報")).size() == 1; }));
  const auto rect = x.Geometry(about[0]);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->width, 298);
  EXPECT_EQ(rect->height, 189);
  Xdotool({"mousemove", std::to_string(rect->x + 111 + 37), std::to_string(rect->y + 152 + 12),
           "click", "1"});
  EXPECT_TRUE(WaitUntil([&] { return x.FindWindows("バージョン情報").empty(); }));

  // A window's entry (access key: its number) opens the settings dialog for it.
  OpenTrayMenu(x, controller.pid());
  Xdotool({"key", "1"});
  std::vector<xcb_window_t> dialog;
  ASSERT_TRUE(
      WaitUntil([&] { return (dialog = x.FindWindows("ウィンドウ(1)の設定")).size() == 1; }));
  x.Close(dialog[0]);
  EXPECT_TRUE(WaitUntil([&] { return x.FindWindows("ウィンドウ(1)の設定").empty(); }));

  // A caption window closed by the user ends; the controller collects it.
  x.Close(windows[2]);
  EXPECT_TRUE(WaitUntil([&] { return x.FindWindows(DrawTitle(2)).empty(); }));
  EXPECT_TRUE(WaitUntil([&] { return Zombies(controller.pid()) == 0; }));
  EXPECT_EQ(ProcessesOnThisDisplay("draw").size(), 2u);

  OpenTrayMenu(x, controller.pid());
  Xdotool({"key", "x"});
  const auto status = controller.Wait(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exitCode, 0);
  EXPECT_TRUE(WaitUntil([] { return ProcessesOnThisDisplay("draw").empty(); }, 20s));
  EXPECT_TRUE(x.FindWindows(DrawTitle(0)).empty());
  ExpectGeometrySaved(ini, 3);
}

TEST(controller_desktop, sigterm_closes_every_caption_window_also_while_a_chooser_is_open) {
  TempDir dir;
  const std::string ini = WriteSettings(dir, 2, "");
  Child controller = StartController(ini);
  XDesktop x;
  ASSERT_EQ(WaitForCaptionWindows(x, 2).size(), 2u);

  // The settings dialog's font chooser runs a loop of its own when the signal comes.
  OpenTrayMenu(x, controller.pid());
  Xdotool({"key", "0"});
  std::vector<xcb_window_t> dialog;
  ASSERT_TRUE(
      WaitUntil([&] { return (dialog = x.FindWindows("ウィンドウ(0)の設定")).size() == 1; }));
  const auto rect = x.Geometry(dialog[0]);
  ASSERT_TRUE(rect);
  const std::size_t windowsBefore = x.ClientWindows().size();
  // The centre of the font group's "変更" button.
  Xdotool({"mousemove", std::to_string(rect->x + 168 + 338 + 33),
           std::to_string(rect->y + 8 + 13 + 12), "click", "1"});
  ASSERT_TRUE(WaitUntil([&] { return x.ClientWindows().size() > windowsBefore; }));

  StopController(controller);
  ExpectGeometrySaved(ini, 2);
}

TEST(controller_desktop, a_hand_edit_of_movepix_reaches_every_window) {
  TempDir dir;
  // movepix 0: the text stands still until the edit.
  const std::string ini = WriteSettings(dir, 2, "readinterval=200\n", "movepix=0\n");
  Child controller = StartController(ini);
  XDesktop x;
  const std::vector<xcb_window_t> windows = WaitForCaptionWindows(x, 2);
  ASSERT_EQ(windows.size(), 2u);
  Child listener = Child::Start({tool("control_listen")});
  ASSERT_TRUE(WaitUntil([&] { return listener.Output().find("ready") != std::string::npos; }));

  auto moving = [&](xcb_window_t w) {
    const auto rect = x.Geometry(w);
    if (!rect) return false;
    const QImage before = x.Grab(*rect);
    std::this_thread::sleep_for(100ms);
    return CountDifferentPixels(before, x.Grab(*rect), 30) > 0;
  };
  std::this_thread::sleep_for(300ms);
  for (xcb_window_t w : windows) EXPECT_FALSE(moving(w));

  // Two edits shortly after each other (often within one second), each noticed: the
  // first starts window 0 only, the second then window 1.
  zentaline::IniFile file(ini);
  file.WriteString("WINDOW0", "movepix", "4");
  EXPECT_TRUE(WaitUntil([&] { return listener.Output().find("code 2") != std::string::npos; }));
  EXPECT_TRUE(WaitUntil([&] { return moving(windows[0]); }));
  EXPECT_FALSE(moving(windows[1]));
  file.WriteString("WINDOW1", "movepix", "4");
  EXPECT_TRUE(WaitUntil([&] { return moving(windows[1]); }));

  StopController(controller);
}

TEST(controller_desktop, the_menu_keeps_its_leading_separator_without_window_entries) {
  // Each window entry adds the same height to the menu, also the first one: the separator
  // below it is there with or without it.
  std::vector<int> heights;
  for (int count : {0, 1, 2}) {
    SCOPED_TRACE(count);
    TempDir dir;
    const std::string ini = dir.Write(
        "zentaline.ini", "[SYSTEM]\nchildcount=" + std::to_string(count) + "\nexename=true\n");
    Child controller = StartController(ini);
    XDesktop x;
    OpenTrayMenu(x, controller.pid());
    const auto menu = x.Geometry(x.Popup(controller.pid()));
    ASSERT_TRUE(menu);
    heights.push_back(menu->height);
    Xdotool({"key", "Escape"});
    controller.Signal(SIGTERM);
    ASSERT_TRUE(controller.Wait(20s));
  }
  EXPECT_GT(heights[2], heights[1]);
  EXPECT_EQ(heights[1] - heights[0], heights[2] - heights[1]);
}

TEST(controller_desktop, fixed_dialogs_do_not_stay_minimised) {
  TempDir dir;
  const std::string ini = WriteSettings(dir, 1, "readinterval=0\n");
  Child controller = StartController(ini);
  XDesktop x;
  ASSERT_EQ(WaitForCaptionWindows(x, 1).size(), 1u);
  auto shown = [&](xcb_window_t w) {
    return x.Mapped(w) && !x.HasState(w, "_NET_WM_STATE_HIDDEN");
  };
  // Minimise, then the window manager's close button: a minimised modal about box would
  // leave nothing to click and block the tray menu.
  for (const char* key : {"a", "0"}) {
    SCOPED_TRACE(key);
    const std::string title = *key == 'a' ? "バージョン情報" : "ウィンドウ(0)の設定";
    OpenTrayMenu(x, controller.pid());
    Xdotool({"key", key});
    std::vector<xcb_window_t> dialog;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = x.FindWindows(title)).size() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return shown(dialog[0]); }));
    // The frame asks for a title and a close button only (_MOTIF_WM_HINTS functions).
    const auto hints = x.Property32(dialog[0], "_MOTIF_WM_HINTS");
    ASSERT_GE(hints.size(), 2u);
    EXPECT_EQ(hints[1] & (0x08 | 0x10), 0u);
    EXPECT_NE(hints[1] & 0x20, 0u);

    Xdotool({"windowminimize", std::to_string(dialog[0])});
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(WaitUntil([&] { return shown(dialog[0]); }));
    x.Close(dialog[0]);
    EXPECT_TRUE(WaitUntil([&] { return x.FindWindows(title).empty(); }));
  }
  // Nor does a modal chooser of the settings dialog.
  OpenTrayMenu(x, controller.pid());
  Xdotool({"key", "0"});
  std::vector<xcb_window_t> dialog, chooser;
  ASSERT_TRUE(
      WaitUntil([&] { return (dialog = x.FindWindows("ウィンドウ(0)の設定")).size() == 1; }));
  const auto rect = x.Geometry(dialog[0]);
  ASSERT_TRUE(rect);
  // The centre of the back colour's "変更" button.
  Xdotool({"mousemove", std::to_string(rect->x + 8 + 74 + 33), std::to_string(rect->y + 8 + 14 + 12),
           "click", "1"});
  ASSERT_TRUE(WaitUntil([&] { return (chooser = x.FindWindows("色の設定")).size() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return shown(chooser[0]); }));
  Xdotool({"windowminimize", std::to_string(chooser[0])});
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(WaitUntil([&] { return shown(chooser[0]); }));
  Xdotool({"windowactivate", "--sync", std::to_string(chooser[0]), "key", "Escape"});
  EXPECT_TRUE(WaitUntil([&] { return x.FindWindows("色の設定").empty(); }));
  x.Close(dialog[0]);
  // The tray menu still answers.
  OpenTrayMenu(x, controller.pid());
  Xdotool({"key", "x"});
  ASSERT_TRUE(controller.Wait(20s));
  EXPECT_TRUE(WaitUntil([] { return ProcessesOnThisDisplay("draw").empty(); }, 20s));
}

TEST(controller_desktop, a_program_path_with_blanks_starts_although_the_reader_drops_its_quotes) {
  TempDir dir;
  const std::string spaced = dir.path() + "/caption windows";
  std::filesystem::create_directories(spaced);
  std::filesystem::create_symlink(bin("draw"), spaced + "/draw");
  std::string ini = WriteSettings(dir, 1, "readinterval=0\n");
  zentaline::IniFile(ini).WriteString("SYSTEM", "exename", "\"" + spaced + "/draw\"");
  Child controller = StartController(ini);
  XDesktop x;
  const std::vector<xcb_window_t> windows = WaitForCaptionWindows(x, 1);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_NE(windows[0], 0u);
  StopController(controller);
}

TEST(controller_desktop, a_second_start_hands_over_and_the_command_line_steers_the_running_one) {
  TempDir dir;
  const std::string ini = WriteSettings(dir, 2, "readinterval=0\n");
  Child controller = StartController(ini);
  XDesktop x;
  ASSERT_EQ(WaitForCaptionWindows(x, 2).size(), 2u);
  ASSERT_TRUE(WaitUntil([&] { return x.TrayIcon(controller.pid()) != 0; }, 20s));

  // Started again for the same file, also by another name of it: nothing new comes up.
  const std::string link = dir.File("link.ini");
  std::filesystem::create_symlink(ini, link);
  for (const std::string& path : {ini, link}) {
    SCOPED_TRACE(path);
    const RunResult second = RunController(path, {});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(OneLine(second.err)) << second.err;
    EXPECT_NE(second.err.find("already runs"), std::string::npos) << second.err;
    EXPECT_EQ(ProcessesOnThisDisplay("draw").size(), 2u);
    EXPECT_EQ(x.FindWindows(DrawTitle(0)).size(), 1u);
    EXPECT_EQ(ControllersOnThisDisplay(), 1);
  }

  // --settings N opens window N's dialog; a window it did not start is refused.
  RunResult r = RunController(ini, {"--settings", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<xcb_window_t> dialog;
  ASSERT_TRUE(
      WaitUntil([&] { return (dialog = x.FindWindows("ウィンドウ(1)の設定")).size() == 1; }));
  x.Close(dialog[0]);
  ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("ウィンドウ(1)の設定").empty(); }));
  r = RunController(ini, {"--settings=2"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(OneLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("no window 2"), std::string::npos) << r.err;

  r = RunController(ini, {"--about"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<xcb_window_t> about;
  ASSERT_TRUE(WaitUntil([&] { return (about = x.FindWindows("バージョン情報")).size() == 1; }));
  x.Close(about[0]);
  ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("バージョン情報").empty(); }));
  EXPECT_TRUE(x.FindWindows("ウィンドウ(2)の設定").empty());

  // Whatever else reaches its socket is refused and said on its standard error: no
  // program, path or other text is taken, and the controller runs on.
  for (const std::string& bytes : {std::string("run /bin/sh"), std::string("settings ../x"),
                                   std::string("quit\n"), std::string(4096, 'q')}) {
    SCOPED_TRACE(bytes.substr(0, 16));
    EXPECT_EQ(RawRequest(ini, bytes), 3);
  }
  EXPECT_TRUE(WaitUntil([&] {
    std::istringstream lines(controller.Errors());
    int refused = 0;
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("controller: refused a request")) ++refused;
    return refused == 4;
  }));
  EXPECT_TRUE(controller.Running());
  EXPECT_EQ(ProcessesOnThisDisplay("draw").size(), 2u);

  // Another settings file on the same display has a controller of its own.
  TempDir otherDir;
  const std::string otherIni =
      otherDir.Write("zentaline.ini", "[SYSTEM]\nchildcount=0\nexename=true\n");
  Child other = StartController(otherIni);
  ASSERT_TRUE(WaitUntil([&] { return x.TrayIcon(other.pid()) != 0; }, 20s));
  EXPECT_TRUE(other.Running());

  // --quit ends the controller of its file and its caption windows, not the other one.
  r = RunController(ini, {"--quit"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto status = controller.Wait(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exitCode, 0);
  EXPECT_TRUE(WaitUntil([] { return ProcessesOnThisDisplay("draw").empty(); }, 20s));
  ExpectGeometrySaved(ini, 2);
  EXPECT_TRUE(other.Running());

  // Nothing serves the first file now: the steering options say so and start nothing.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--quit"}, {"--about"}, {"--settings", "0"}}) {
    SCOPED_TRACE(args[0]);
    r = RunController(ini, args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find("no controller runs"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ControllersOnThisDisplay(), 1);
  EXPECT_TRUE(ProcessesOnThisDisplay("draw").empty());

  r = RunController(otherIni, {"--quit"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(other.Wait(20s));
}

// The controllers of two settings files on one desktop: each one's codes reach only its
// own windows, and a bare code, as a peer without keys sends it, reaches every window.
TEST(controller_desktop, quitting_one_controller_leaves_the_windows_of_another_settings_file) {
  TempDir dirA;
  TempDir dirB;
  const std::string iniA = WriteSettings(dirA, 1, "readinterval=0\n");
  const std::string iniB = WriteSettings(dirB, 1, "readinterval=0\n");
  const std::string reportB = dirB.File("ticks");
  Child a = StartController(iniA);
  Child b = Child::Start({bin("controller")},
                         {.env = {"ZENTALINE_INI=" + iniB, "ZENTALINE_TICK_REPORT=" + reportB}});
  const auto windowsOf = [](const std::string& ini) {
    return ProcessesWithEnv("draw", "ZENTALINE_INI", ini);
  };
  // What B's window's tick report says; "" before its first write.
  const auto report = [&] {
    std::ifstream in(reportB);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ASSERT_TRUE(WaitUntil([&] {
    return windowsOf(iniA).size() == 1 && windowsOf(iniB).size() == 1 &&
           report().find("\nhandled ") != std::string::npos;
  }, 20s));
  const pid_t drawB = windowsOf(iniB)[0].pid;

  RunResult r = RunController(iniA, {"--quit"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(a.Wait(20s));
  EXPECT_TRUE(WaitUntil([&] { return windowsOf(iniA).empty(); }, 20s));
  ExpectGeometrySaved(iniA, 1);
  // B's window has had A's close and left it: it runs on, shown.
  EXPECT_TRUE(WaitUntil([&] { return report().find("\nforeign 1\n") != std::string::npos; }, 20s))
      << report();
  ASSERT_EQ(windowsOf(iniB).size(), 1u);
  EXPECT_EQ(windowsOf(iniB)[0].pid, drawB);
  XDesktop x;
  EXPECT_EQ(x.FindWindows(DrawTitle(0)).size(), 1u);

  // A bare code 1 closes the windows of both files.
  a = StartController(iniA);
  ASSERT_TRUE(WaitUntil([&] { return windowsOf(iniA).size() == 1; }, 20s));
  r = zentaline::test::Run({tool("control_send"), "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(WaitUntil([] { return ProcessesOnThisDisplay("draw").empty(); }, 20s));
  for (Child* controller : {&a, &b}) {
    EXPECT_TRUE(controller->Running());
    controller->Signal(SIGTERM);
    EXPECT_TRUE(controller->Wait(20s));
  }
}

// Requests by the hundred at once, as starts of the program or a script make them: every
// one that reached the controller is answered, also on connections made first that send
// later, more of them than the controller takes at a time.
TEST(controller_desktop, a_flood_of_requests_is_answered_every_one) {
  TempDir dir;
  const std::string ini = WriteSettings(dir, 1, "readinterval=0\n");
  Child controller = StartController(ini);
  XDesktop x;
  ASSERT_EQ(WaitForCaptionWindows(x, 1).size(), 1u);

  constexpr int kConnections = 100;
  std::vector<int> connections;
  for (int i = 0; i < kConnections; ++i) connections.push_back(RawConnect(ini));
  int answered = 0;
  for (const int fd : connections)
    if (fd >= 0) (void)::send(fd, "start", 5, MSG_NOSIGNAL);
  for (const int fd : connections) {
    if (fd < 0) continue;
    answered += AnswerOn(fd) == 1;
    ::close(fd);
  }
  EXPECT_EQ(answered, kConnections);

  constexpr int kStarts = 200;
  RunOptions options;
  options.env = {"ZENTALINE_INI=" + ini};
  std::vector<Child> starts;
  for (int i = 0; i < kStarts; ++i)
    starts.push_back(Child::Start({bin("controller"), "--settings", "0"}, options));
  int served = 0;
  std::string failures;
  for (Child& start : starts) {
    const auto status = start.Wait(60s);
    if (status && status->exitCode == 0 && start.Errors().empty()) {
      ++served;
    } else if (failures.size() < 2000) {
      failures += start.Errors();
    }
  }
  EXPECT_EQ(served, kStarts) << failures;
  EXPECT_TRUE(WaitUntil([&] { return x.FindWindows("ウィンドウ(0)の設定").size() == 1; }));
  EXPECT_TRUE(controller.Running());

  StopController(controller);
}

TEST(controller_desktop, a_start_after_a_killed_controller_takes_its_channel_over) {
  TempDir dir;
  const std::string ini = WriteSettings(dir, 1, "readinterval=0\n");
  XDesktop x;
  Child killed = StartController(ini);
  ASSERT_EQ(WaitForCaptionWindows(x, 1).size(), 1u);
  killed.Kill();
  // Its caption window runs on; the next controller starts its own.
  Child controller = StartController(ini);
  ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(DrawTitle(0)).size() == 2; }, 20s));
  const RunResult r = RunController(ini, {"--quit"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto status = controller.Wait(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exitCode, 0);
  EXPECT_TRUE(WaitUntil([] { return ProcessesOnThisDisplay("draw").empty(); }, 20s));
}

// Without a runtime directory, another user who made /tmp/zentaline-UID first does not turn
// off the one controller per settings file: a second start still hands over and --quit
// reaches the controller. Run as a user of its own, whose name in /tmp no other test uses.
TEST(controller_desktop, a_folder_another_user_made_in_tmp_leaves_one_controller_per_file) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs the controller as another user, which needs root";
  const uid_t uid = 200000 + 2 * static_cast<uid_t>(::getpid());
  const std::string squatted = "/tmp/zentaline-" + std::to_string(uid);
  ASSERT_EQ(::mkdir(squatted.c_str(), 0700), 0) << squatted << ": " << std::strerror(errno);
  struct Removed {
    std::string path;
    ~Removed() { std::filesystem::remove_all(path); }
  } removed{squatted};
  ASSERT_EQ(::chown(squatted.c_str(), uid + 1, uid + 1), 0) << std::strerror(errno);
  ASSERT_EQ(::chmod(squatted.c_str(), 0777), 0);

  TempDir home;
  const std::string ini = home.Write("zentaline.ini", "[SYSTEM]\nchildcount=0\nexename=true\n");
  for (const std::string& path : {home.path(), ini})
    ASSERT_EQ(::chown(path.c_str(), uid, uid), 0) << path << ": " << std::strerror(errno);
  const RunOptions options{.env = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "DBUS_SESSION_BUS_ADDRESS",
                                   "HOME=" + home.path(), "ZENTALINE_INI=" + ini},
                           .timeout = 30s};
  const auto asUser = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"setpriv", "--reuid=" + std::to_string(uid),
                                     "--regid=" + std::to_string(uid), "--clear-groups", "--",
                                     bin("controller")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  };

  Child controller = Child::Start(asUser({}), options);
  XDesktop x;
  ASSERT_TRUE(WaitUntil([&] { return x.TrayIcon(controller.pid()) != 0; }, 20s))
      << controller.Errors();
  Child second = Child::Start(asUser({}), options);
  const auto status = second.Wait(30s);
  ASSERT_TRUE(status) << "a second controller runs: " << second.Errors();
  EXPECT_EQ(status->exitCode, 0) << second.Errors();
  EXPECT_NE(second.Errors().find("already runs"), std::string::npos) << second.Errors();

  const RunResult quit = zentaline::test::Run(asUser({"--quit"}), options);
  EXPECT_EQ(quit.exitCode, 0) << quit.err;
  const auto ended = controller.Wait(20s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->exitCode, 0);
  EXPECT_EQ(ListDir(squatted), std::vector<std::string>{});
}

TEST(controller_desktop, a_command_line_it_does_not_know_and_a_missing_display_start_nothing) {
  TempDir dir;
  const std::string ini = WriteSettings(dir, 1, "readinterval=0\n");
  const std::vector<std::string> noDisplay = {"DISPLAY", "QT_QPA_PLATFORM"};
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> env;
    int exitCode;
    std::string says;
  };
  const Case cases[] = {
      {"controller", {"--bogus"}, {}, 2, "Usage: controller"},
      {"controller", {"--settings"}, {}, 2, "Usage: controller"},
      {"controller", {"--settings", "x"}, {}, 2, "Usage: controller"},
      {"controller", {"--quit", "now"}, {}, 2, "Usage: controller"},
      // Qt would abort inside its platform plugin: one line and exit 1 instead.
      {"controller", {}, noDisplay, 1, "no X display could be opened"},
      {"draw", {"0"}, noDisplay, 1, "no X display could be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + (c.args.empty() ? "" : c.args[0]));
    std::vector<std::string> argv = {bin(c.program)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::vector<std::string> env = c.env;
    env.push_back("ZENTALINE_INI=" + ini);
    const RunResult r = zentaline::test::Run(argv, {.env = env, .timeout = 20s});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.exitCode == 1) {
      EXPECT_TRUE(OneLine(r.err)) << r.err;
    }
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_TRUE(ProcessesOnThisDisplay("draw").empty());
  }
}

// Started by another name, as the installed `zentaline` link starts it, the program speaks
// as that name; -h and -V answer as --help and --version, and the usage says how the
// settings file was chosen.
TEST(controller_desktop, speaks_by_the_name_it_was_started_by) {
  TempDir dir;
  const std::string ini = WriteSettings(dir, 0, "");
  const std::string link = dir.File("zentaline");
  std::filesystem::create_symlink(bin("controller"), link);
  auto run = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {link};
    argv.insert(argv.end(), args.begin(), args.end());
    return zentaline::test::Run(argv, {.env = {"ZENTALINE_INI=" + ini}, .timeout = 20s});
  };

  RunResult r = run({"--bogus"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.starts_with("zentaline: unknown option '--bogus'\n")) << r.err;
  r = run({"--quit"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "zentaline: no controller runs for " + ini + " on this desktop\n");

  const RunResult help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: zentaline ")) << help.out;
  EXPECT_TRUE(help.out.ends_with("Settings file: " + ini +
                                 "\n(the one the environment variable ZENTALINE_INI names)\n"))
      << help.out;
  r = run({"-h"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, help.out);

  const RunResult version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("zentaline ")) << version.out;
  r = run({"-V"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, version.out);
}

// Runs last: it replaces the desktop's tray with one of its own, which then serves any
// test after it.
TEST(controller_desktop, without_a_tray_it_says_so_once_and_docks_when_one_appears) {
  XDesktop x;
  const char* desktopPids = std::getenv("ZENTALINE_DESKTOP_PIDS");
  ASSERT_NE(desktopPids, nullptr);
  std::istringstream pids(desktopPids);
  for (pid_t pid; pids >> pid;)
    for (const ProcessInfo& p : ListProcesses())
      if (p.pid == pid && p.name == "trayer") kill(pid, SIGTERM);
  ASSERT_TRUE(WaitUntil([&] { return !x.SelectionOwner("_NET_SYSTEM_TRAY_S0"); }));

  TempDir dir;
  const std::string ini = WriteSettings(dir, 0, "");
  Child controller = StartController(ini);
  auto notices = [&] {
    std::istringstream lines(controller.Errors());
    int count = 0;
    for (std::string line; std::getline(lines, line);)
      if (line.find("notification area") != std::string::npos) ++count;
    return count;
  };
  ASSERT_TRUE(WaitUntil([&] { return notices() == 1; }));
  EXPECT_EQ(x.TrayIcon(controller.pid()), 0u);

  static std::unique_ptr<Child> tray;
  tray = std::make_unique<Child>(Child::Start({"trayer", "--edge", "bottom", "--align", "right",
                                               "--widthtype", "pixel", "--width", "120",
                                               "--height", "24"}));
  EXPECT_TRUE(WaitUntil([&] { return x.TrayIcon(controller.pid()) != 0; }, 20s));
  OpenTrayMenu(x, controller.pid());
  Xdotool({"key", "Escape"});
  EXPECT_EQ(notices(), 1);

  StopController(controller);
}
