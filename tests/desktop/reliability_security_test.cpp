// Input that must not reach further than it should, through the real programs: window
// numbers that would break the settings file's lines, shell syntax in the command of the
// caption windows, control messages in forms the controller never sends, and no file
// written outside the settings file's directory.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ini_file.h"
#include "reliability_support.h"

namespace zentaline::test {
namespace {

namespace fs = std::filesystem;

// The caption window of process `pid`, whatever its number made of its title.
xcb_window_t CaptionOf(XDesktop& x, pid_t pid) {
  for (xcb_window_t window : x.WindowsOfPid(static_cast<std::uint32_t>(pid)))
    if (x.Title(window).rfind("Zentaline Draw (", 0) == 0 && x.Mapped(window)) return window;
  return 0;
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(entry.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

const char kTwoSections[] =
    "[WINDOW0]\nfixedtext=zero\nfontname=DejaVu Sans\nscrolldir=2\nleft=300\ntop=200\nwidth=200\n"
    "height=40\n[WINDOW1]\nfixedtext=one\nleft=600\ntop=500\nwidth=150\nheight=30\n";

TEST(reliability_security, window_number_never_reaches_another_section) {
  const char* numbers[] = {"0]\n[WINDOW1", "0\r\n[WINDOW1]", "1]", "0\nleft=5", "1\r"};
  XDesktop x;
  for (const char* number : numbers) {
    SCOPED_TRACE(testing::PrintToString(std::string(number)));
    TempDir dir;
    const std::string ini = dir.Write("zentaline.ini", kTwoSections);
    Caption caption = StartCaption(dir, ini, number);
    xcb_window_t window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = CaptionOf(x, caption.process.pid())) != 0; }, 30s))
        << caption.process.Errors();
    // Its section matches no header: every key has its default (not WINDOW0's or WINDOW1's).
    const auto shown = x.Geometry(window);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->x, 0);
    EXPECT_EQ(shown->y, 0);
    EXPECT_EQ(shown->width, x.ScreenSize().width);

    // Saving the geometry is refused: the error is shown and the window closes.
    Broadcast({"1"});
    xcb_window_t box = 0;
    EXPECT_TRUE(WaitUntil([&] { return (box = MessageBoxOf(x, caption.process.pid())) != 0; }, 20s));
    if (box != 0) DismissMessageBox(x, box);
    const auto status = caption.process.Wait(20s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->exitCode, 0);
    EXPECT_EQ(dir.Read("zentaline.ini"), kTwoSections);
  }
}

TEST(reliability_security, shell_syntax_in_exename_runs_no_shell) {
  XDesktop x;
  TempDir dir;
  const std::string marker = dir.File("made-by-a-shell");
  const std::vector<std::string> tails = {";touch " + marker,   "$(touch " + marker + ")",
                                          "`touch " + marker + "`", "| touch " + marker,
                                          "&& touch " + marker,  "\";touch " + marker + ";\""};
  for (const std::string& tail : tails) {
    SCOPED_TRACE(tail);
    const std::string ini =
        dir.Write("zentaline.ini", "[SYSTEM]\nchildcount=1\nreadinterval=0\nexename=" + bin("draw") +
                                       " " + tail + "\n");
    Child controller = Child::Start({bin("controller")}, {.env = {"ZENTALINE_INI=" + ini}});
    // The words reach draw as its arguments: the first one is taken as the window number.
    std::vector<ProcessInfo> started;
    ASSERT_TRUE(WaitUntil([&] { return (started = ProcessesOnThisDisplay("draw")).size() == 1; }, 30s))
        << controller.Errors();
    ASSERT_TRUE(WaitUntil([&] { return CaptionOf(x, started[0].pid) != 0; }, 30s));
    controller.Signal(SIGTERM);
    ASSERT_TRUE(controller.Wait(30s));
    ASSERT_TRUE(WaitUntil([] { return ProcessesOnThisDisplay("draw").empty(); }, 30s));
    EXPECT_FALSE(fs::exists(marker));
  }
}

// Sends a ClientMessage of the control message's type, as any client of the display can.
void SendRaw(XDesktop& x, xcb_window_t destination, xcb_window_t field, std::uint8_t format,
             const std::vector<std::uint32_t>& data32, std::uint32_t mask) {
  xcb_client_message_event_t event;
  std::memset(&event, 0, sizeof event);
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = format;
  event.window = field;
  event.type = x.Atom("__marquee_window_control_message__");
  for (std::size_t i = 0; i < data32.size() && i < 5; ++i) event.data.data32[i] = data32[i];
  xcb_send_event(x.connection(), 0, destination, mask, reinterpret_cast<const char*>(&event));
  x.Sync();
}

TEST(reliability_security, control_message_does_nothing_but_its_three_codes) {
  XDesktop x;
  TempDir dir;
  const std::string ini = dir.Write("zentaline.ini", kTwoSections);
  Caption caption = StartCaption(dir, ini, "0");
  xcb_window_t window = 0;
  ASSERT_TRUE(WaitUntil([&] { return (window = CaptionWindow(x, "0")) != 0; }, 30s));
  const XDesktop::Rect own{300, 200, 200, 40};
  ASSERT_TRUE(WaitUntil([&] { return x.Geometry(window) == own; }));
  const std::uint32_t root = x.root();
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;

  struct Case {
    const char* name;
    xcb_window_t destination;
    xcb_window_t field;
    std::uint8_t format;
    std::vector<std::uint32_t> data;
  };
  // Each would close the window if it were taken as code 1; codes 0 and 2 with junk in the
  // other words may reload, which changes nothing here.
  const Case cases[] = {
      {"format 8 on the root", root, root, 8, {1, 1, 1, 1, 1}},
      {"format 16 on the root", root, root, 16, {0x00010001, 0x00010001}},
      {"code 1 to the caption window itself", window, window, 32, {1}},
      {"code 1 naming another window", root, window, 32, {1}},
      {"code 1 in the second word", root, root, 32, {3, 1, 1, 1, 1}},
      {"code 1 plus 2^32 would be 1 in 64 bits", root, root, 32, {0x101, 1}},
      {"code -1", root, root, 32, {0xFFFFFFFFu}},
      {"code INT_MIN", root, root, 32, {0x80000000u}},
      {"code 2 with junk words", root, root, 32, {2, 0xFFFFFFFFu, 0x5D, 0x0A, 7}},
      {"code 0 with junk words", root, root, 32, {0, 0x5B, 0x5D, 0x0D, 0x0A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendRaw(x, c.destination, c.field, c.format, c.data, c.destination == root ? mask : 0);
  }
  // A broadcast of an unknown code after them: once it has been handled, so have they.
  Broadcast({"3"});
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(caption.process.Running());
  EXPECT_EQ(x.Geometry(window), own);
  EXPECT_EQ(MessageBoxOf(x, caption.process.pid()), 0u);

  Broadcast({"1"});
  const auto status = caption.process.Wait(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exitCode, 0);
  // Only its own section was written, with its own geometry.
  const IniFile file(ini);
  EXPECT_EQ(file.ReadString("WINDOW0", "left", ""), "300");
  EXPECT_EQ(file.ReadString("WINDOW1", "left", ""), "600");
  EXPECT_EQ(file.ReadString("WINDOW1", "width", ""), "150");
}

TEST(reliability_security, nothing_is_written_outside_the_settings_directory) {
  XDesktop x;
  TempDir root;
  for (const char* sub : {"settings", "cwd", "tmp", "runtime"}) fs::create_directory(root.File(sub));
  fs::permissions(root.File("runtime"), fs::perms::owner_all);
  const std::string ini = root.File("settings/zentaline.ini");
  const std::string text = root.File("settings/messages.txt");
  root.Write("settings/messages.txt", "one\ntwo\n");
  root.Write("settings/zentaline.ini",
             "[SYSTEM]\nchildcount=3\nreadinterval=100\nexename=" + bin("draw") +
                 "\n[WINDOW0]\nfilename=" + text + "\nchginterval=1\n[WINDOW1]\nbackcolor=zz\n"
                 "[WINDOW2]\nfixedtext=two\nscrolldir=3\n");
  Child controller = Child::Start(
      {bin("controller")},
      {.env = {"ZENTALINE_INI=" + ini, "TMPDIR=" + root.File("tmp"),
               "XDG_RUNTIME_DIR=" + root.File("runtime"), "HOME=" + root.File("cwd")},
       .cwd = root.File("cwd")});
  ASSERT_TRUE(WaitUntil([&] { return CaptionWindow(x, "0") != 0 && CaptionWindow(x, "2") != 0; }, 30s));
  // A hand edit: the watcher's reload-all, then the windows' saves at exit.
  IniFile(ini).WriteString("WINDOW2", "movepix", "3");
  std::this_thread::sleep_for(1500ms);
  controller.Signal(SIGTERM);
  for (const ProcessInfo& p : ProcessesOnThisDisplay("draw")) {
    if (xcb_window_t box = MessageBoxOf(x, p.pid)) DismissMessageBox(x, box);
  }
  ASSERT_TRUE(controller.Wait(30s));
  ASSERT_TRUE(WaitUntil([] { return ProcessesOnThisDisplay("draw").empty(); }, 30s));

  // Beside the settings file only the writers' lock file is made.
  EXPECT_EQ(Listing(root.path()),
            (std::vector<std::string>{"cwd", "runtime", "settings", "settings/.zentaline.ini.lock",
                                      "settings/messages.txt", "settings/zentaline.ini", "tmp"}));
  EXPECT_EQ(StoredGeometry(ini, "WINDOW0").count("left"), 1u);
}

}  // namespace
}  // namespace zentaline::test
