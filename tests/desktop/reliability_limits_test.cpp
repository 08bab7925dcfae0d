// The real programs where the settings file meets other users and other tools: locks
// held by others, files of other owners and groups and with ACLs, the controller out of
// descriptors or given absurd counts. Users are switched with setpriv; the test runs as
// root, and skips what needs root otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dialog_fixture.h"
#include "ini_file.h"
#include "reliability_support.h"

namespace zentaline::test {
namespace {

constexpr uid_t kOwner = 5001, kMember = 5002, kOther = 5003;
constexpr gid_t kGroup = 6000;

std::vector<std::string> AsUser(uid_t uid, std::vector<gid_t> groups, std::vector<std::string> argv) {
  std::string list;
  for (gid_t g : groups) list += (list.empty() ? "" : ",") + std::to_string(g);
  std::vector<std::string> command = {"setpriv", "--reuid=" + std::to_string(uid),
                                      "--regid=" + std::to_string(uid)};
  command.push_back(groups.empty() ? "--clear-groups" : "--groups=" + list);
  command.push_back("--");
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// A POSIX access ACL in the kernel's xattr form: the mode's three classes plus one named
// user with read and write, and the mask that allows it.
std::string AclWithUser(mode_t mode, uid_t user) {
  auto entry = [](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    std::string bytes(8, '\0');
    std::memcpy(&bytes[0], &tag, 2);
    std::memcpy(&bytes[2], &perm, 2);
    std::memcpy(&bytes[4], &id, 4);
    return bytes;
  };
  constexpr std::uint32_t kUndefined = 0xFFFFFFFF;
  std::string acl(4, '\0');
  const std::uint32_t version = 2;
  std::memcpy(&acl[0], &version, 4);
  acl += entry(0x01, (mode >> 6) & 7, kUndefined);  // owner
  acl += entry(0x02, 6, user);                      // the named user
  acl += entry(0x04, (mode >> 3) & 7, kUndefined);  // owning group
  acl += entry(0x10, 6, kUndefined);                // mask
  acl += entry(0x20, mode & 7, kUndefined);         // others
  return acl;
}

std::string AclOf(const std::string& path) {
  char buffer[256];
  const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

// A directory that every user may pass through, for the settings of users other than root.
class SharedRoom {
 public:
  SharedRoom() { ::chmod(m_dir.path().c_str(), 0755); }
  // A directory inside, with the given owner, group and mode.
  std::string Directory(const std::string& name, uid_t uid, gid_t gid, mode_t mode) const {
    const std::string path = m_dir.File(name);
    EXPECT_EQ(::mkdir(path.c_str(), mode), 0);
    EXPECT_EQ(::chown(path.c_str(), uid, gid), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }

 private:
  TempDir m_dir;
};

std::string WindowIni(int left) {
  return "[WINDOW0]\nfixedtext=shared\nfontname=DejaVu Sans\nfontsize=8\nleft=" +
         std::to_string(left) + "\ntop=50\nwidth=120\nheight=30\n";
}

// Waits for the caption window and moves it, so that its close has a geometry to save.
void MoveCaption(XDesktop& x, const XDesktop::Rect& to) {
  xcb_window_t window = 0;
  ASSERT_TRUE(WaitUntil([&] { return (window = CaptionWindow(x, "0")) != 0; }, 30s));
  RunXdotool({"windowmove", std::to_string(window), std::to_string(to.x), std::to_string(to.y)});
  ASSERT_TRUE(WaitUntil([&] {
    const auto at = x.Geometry(window);
    return at && at->x == to.x && at->y == to.y;
  }));
}

bool CanSwitchUsers() { return ::geteuid() == 0; }

// Someone else holds a lock on the settings directory or the writers' lock file while a
// caption window is told to close, by code 1 or a signal: it closes all the same, and
// its geometry is saved. A user who may only read the directory cannot hold up the
// writer at all; a stuck writer holds it up only briefly.
TEST(reliability_limits, a_lock_held_by_another_process_delays_no_close) {
  if (!CanSwitchUsers()) GTEST_SKIP() << "needs root to act as other users";
  struct Holder {
    const char* name;
    bool reader;  // a user who may only read the directory, locking the directory
  } holders[] = {
      {"reader locking the directory", true},
      {"stuck writer holding the lock file", false},
  };
  struct Close {
    const char* name;
    int signal;  // 0: control code 1
  };
  std::vector<Close> closes;
  for (int repeat = 0; repeat < (Soak() ? 10 : 1); ++repeat)
    closes.insert(closes.end(),
                  {{"code 1", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}});
  XDesktop x;
  SharedRoom room;
  int round = 0;
  for (const Holder& holder : holders) {
    std::chrono::steady_clock::duration longest{};
    for (const Close& close : closes) {
      SCOPED_TRACE(std::string(holder.name) + ", " + close.name);
      const std::string dir = room.Directory("settings" + std::to_string(round), 0, 0, 0755);
      const std::string ini = dir + "/zentaline.ini";
      WriteBytes(ini, WindowIni(10));
      // The holder marks when it holds the lock, in a directory of its own user.
      const uid_t holderUid = holder.reader ? kOther : 0;
      const std::string held =
          room.Directory("mark" + std::to_string(round), holderUid, holderUid, 0755) + "/held";
      const std::string target = holder.reader ? dir : dir + "/.zentaline.ini.lock";
      std::vector<std::string> lock = {"flock", "-x", target, "-c",
                                       "touch " + held + " && exec sleep 60"};
      if (holder.reader) lock = AsUser(kOther, {}, lock);
      TempDir logs;
      Caption caption = StartCaption(logs, ini, "0");
      const XDesktop::Rect moved{200 + round, 120, 120, 30};
      ASSERT_NO_FATAL_FAILURE(MoveCaption(x, moved));
      Child holderProcess = Child::Start(lock);
      ASSERT_TRUE(WaitUntil([&] { return ::access(held.c_str(), F_OK) == 0; }))
          << holderProcess.Errors();

      const auto asked = std::chrono::steady_clock::now();
      if (close.signal == 0) {
        Broadcast({"1"});
      } else {
        caption.process.Signal(close.signal);
      }
      const auto status = caption.process.Wait(10s);
      longest = std::max(longest, std::chrono::steady_clock::now() - asked);
      ASSERT_TRUE(status) << "the window did not close";
      EXPECT_EQ(status->exitCode, 0);
      EXPECT_EQ(StoredGeometry(ini, "WINDOW0").at("left"), std::to_string(moved.x));
      ++round;
    }
    std::printf("%s: %d closes with a held lock, the longest took %lld ms\n", holder.name,
                static_cast<int>(closes.size()),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
  }
}

// The settings dialog's apply while a user who may only read the settings directory
// holds a lock on it: the write goes through and the controller stays responsive.
TEST(reliability_limits, dialog_apply_is_not_held_up_by_a_reader_locking_the_directory) {
  if (!CanSwitchUsers()) GTEST_SKIP() << "needs root to act as other users";
  XDesktop x;
  SharedRoom room;
  const std::string dir = room.Directory("settings", 0, 0, 0755);
  const std::string ini = dir + "/zentaline.ini";
  WriteBytes(ini, "[SYSTEM]\nchildcount=1\nreadinterval=0\nexename=" + bin("draw") + "\n" +
                      WindowIni(40));
  Child controller = StartController(ini);
  const std::vector<xcb_window_t> windows = WaitForCaptionWindows(x, 1);
  ASSERT_NE(windows[0], 0u);
  const std::string held = room.Directory("mark", kOther, kOther, 0755) + "/held";
  Child reader = Child::Start(
      AsUser(kOther, {}, {"flock", "-x", dir, "-c", "touch " + held + " && exec sleep 60"}));
  ASSERT_TRUE(WaitUntil([&] { return ::access(held.c_str(), F_OK) == 0; })) << reader.Errors();

  const xcb_window_t dialog = OpenSettingsDialog(x, controller.pid(), 0);
  ASSERT_NE(dialog, 0u);
  ClickAt(x, dialog, kStayOnTop);
  ClickAt(x, dialog, kApply);
  EXPECT_TRUE(WaitUntil([&] { return x.HasState(windows[0], "_NET_WM_STATE_ABOVE"); }))
      << "the apply did not get through";
  EXPECT_EQ(IniFile(ini).ReadString("WINDOW0", "stayontop", ""), "1");
  StopController(controller);
}

// Saving as a user other than the file's owner keeps the file's owner, group, mode and
// ACL, so that the owner can still write it and nobody gains access; the owner's own
// save keeps them too. A save that failed would leave its message box open and the
// window running.
TEST(reliability_limits, saving_keeps_owner_group_mode_and_acl) {
  if (!CanSwitchUsers()) GTEST_SKIP() << "needs root to act as other users";
  struct Case {
    const char* name;
    mode_t mode;
    bool acl;  // an ACL entry user:kMember:rw gives the writer its access
    uid_t writer;
    std::vector<gid_t> groups;
    mode_t dirMode;  // of a directory root:kGroup
  } cases[] = {
      {"group member saves a group-writable file", 0664, false, kMember, {kGroup}, 0775},
      {"owner saves a group-writable file", 0664, false, kOwner, {kGroup}, 0775},
      // It cannot give a new file the group, so it must keep the old file.
      {"owner outside the file's group saves", 0640, false, kOwner, {}, 0777},
      {"a named user of the ACL saves a private file", 0600, true, kMember, {kGroup}, 0775},
      {"owner saves a file with an ACL", 0600, true, kOwner, {kGroup}, 0775},
  };
  XDesktop x;
  SharedRoom room;
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = room.Directory("settings" + std::to_string(round), 0, kGroup, c.dirMode);
    const std::string ini = dir + "/zentaline.ini";
    WriteBytes(ini, WindowIni(10));
    ASSERT_EQ(::chown(ini.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(ini.c_str(), c.mode), 0);
    if (c.acl) {
      const std::string acl = AclWithUser(c.mode, kMember);
      if (::setxattr(ini.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system has no ACLs";
    }
    const struct stat before = StatOf(ini);
    const std::string aclBefore = AclOf(ini);

    const std::string reportDir = room.Directory("report" + std::to_string(round), c.writer, c.writer, 0755);
    Child caption = Child::Start(AsUser(c.writer, c.groups, {bin("draw"), "0"}),
                                 {.env = {"ZENTALINE_INI=" + ini,
                                          "ZENTALINE_TICK_REPORT=" + reportDir + "/ticks"}});
    const XDesktop::Rect moved{300 + round, 140, 120, 30};
    ASSERT_NO_FATAL_FAILURE(MoveCaption(x, moved));
    Broadcast({"1"});
    const auto status = caption.Wait(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->exitCode, 0) << caption.Errors();

    EXPECT_EQ(StoredGeometry(ini, "WINDOW0").at("left"), std::to_string(moved.x));
    const struct stat after = StatOf(ini);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(AclOf(ini), aclBefore);
    ++round;
  }
}

// Descriptors the process holds open; -1 when it is gone.
int OpenDescriptors(pid_t pid) {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
       !error && it != end; it.increment(error)) {
    ++count;
  }
  return error ? -1 : count;
}

// Ended children of `parent` not yet reaped.
int Zombies(pid_t parent) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && state == 'Z' &&
        ppid == parent) {
      ++count;
    }
  }
  return count;
}

// The controller's tray icon shows and its menu opens on a right click.
void ExpectTrayMenu(XDesktop& x, pid_t controller) {
  xcb_window_t icon = 0;
  ASSERT_TRUE(WaitUntil([&] { return (icon = x.TrayIcon(static_cast<std::uint32_t>(controller))) != 0; },
                        60s))
      << "no tray icon";
  RunXdotool({"mousemove", "--window", std::to_string(icon), "8", "8", "click", "3"});
  ASSERT_TRUE(WaitUntil([&] { return x.PopupShown(static_cast<std::uint32_t>(controller)); }))
      << "no menu";
  RunXdotool({"key", "Escape"});
}

// Many short-lived windows, a descriptor limit far below the window count, and a count
// that would keep the start loop busy for a day: the controller starts what it can,
// says once that it stops at its bound, keeps its tray icon and menu, holds no
// descriptor of a window that ended, and exits on SIGTERM.
TEST(reliability_limits, controller_at_its_descriptor_and_count_limits_stays_responsive) {
  struct Case {
    const char* name;
    std::string childCount;
    std::string nofile;  // soft:hard limit of open descriptors
    bool beyondBound;
  } cases[] = {
      {"more windows than the usual soft limit", "1100", "1024:4096", true},
      {"a hard limit far below the count", "200", "64:64", false},
      {"the largest count", "2147483647", "1024:4096", true},
  };
  XDesktop x;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string ini = dir.Write(
        "zentaline.ini", "[SYSTEM]\nreadinterval=0\nexename=/bin/true\nchildcount=" + c.childCount + "\n");
    Child controller = Child::Start({"prlimit", "--nofile=" + c.nofile, "--", bin("controller")},
                                    {.env = {"ZENTALINE_INI=" + ini}});
    if (c.beyondBound) {
      // A count beyond the bound is told in a box.
      xcb_window_t box = 0;
      ASSERT_TRUE(WaitUntil([&] {
        return (box = MessageBoxOf(x, controller.pid(), "Zentaline Controller")) != 0;
      }, 30s)) << controller.Errors();
      DismissMessageBox(x, box);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectTrayMenu(x, controller.pid())) << controller.Errors();
    EXPECT_TRUE(WaitUntil([&] { return Zombies(controller.pid()) == 0; }, 30s));
    EXPECT_TRUE(WaitUntil([&] { return OpenDescriptors(controller.pid()) < 60; }, 30s))
        << OpenDescriptors(controller.pid()) << " descriptors open";
    std::printf("controller limits, %s: menu shown, %d descriptors open once the windows ended\n",
                c.name, OpenDescriptors(controller.pid()));
    const std::string errors = controller.Errors();
    EXPECT_EQ(errors.find("childcount") != std::string::npos, c.beyondBound) << errors;
    controller.Signal(SIGTERM);
    const auto status = controller.Wait(30s);
    ASSERT_TRUE(status) << "no exit on SIGTERM";
    EXPECT_EQ(status->exitCode, 0);
  }
}

// A settings file the controller cannot take windows from is told in one box and on
// standard error, naming the file and the cause, and --help says it cannot be read: a
// directory, an empty file, and another user's file this one may not read.
TEST(reliability_limits, an_unreadable_settings_file_is_told_and_named_in_the_help) {
  XDesktop x;
  SharedRoom room;
  const std::string dir = room.Directory("settings", 0, 0, 0755);
  const std::string directory = dir + "/a directory";
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
  const std::string empty = dir + "/empty.ini";
  std::ofstream(empty).close();
  ::chmod(empty.c_str(), 0644);
  const std::string closed = dir + "/closed.ini";
  std::ofstream(closed) << "[SYSTEM]\nchildcount=1\nexename=/bin/true\n";
  ::chmod(closed.c_str(), 0600);
  struct Case {
    const char* why;
    std::string path;
    bool otherUser;
    std::string cause;  // the box's
    std::string note;   // the help's
  } cases[] = {
      {"a directory", directory, false, " はディレクトリです。", "it is a directory"},
      {"an empty file", empty, false, " は空です。", "it is empty"},
      {"root's file of mode 0600", closed, true, " を読む権限がありません。", "permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.otherUser && !CanSwitchUsers()) {
      std::printf("skipped \"%s\": switching users needs root\n", c.why);
      continue;
    }
    const auto command = [&](std::vector<std::string> argv) {
      return c.otherUser ? AsUser(kOther, {}, argv) : argv;
    };
    const std::vector<std::string> env = {"ZENTALINE_INI=" + c.path, "HOME=/tmp"};
    const RunResult help = test::Run(command({bin("controller"), "--help"}), {.env = env});
    EXPECT_NE(help.out.find("Settings file: " + c.path + " (cannot be read: " + c.note + ")\n"),
              std::string::npos)
        << help.out;

    Child controller = Child::Start(command({bin("controller")}), {.env = env});
    const std::string message = "設定ファイル " + c.path + c.cause + "キャプションウィンドウは開きません。";
    xcb_window_t box = 0;
    EXPECT_TRUE(WaitUntil([&] {
      return (box = MessageBoxOf(x, controller.pid(), "Zentaline Controller")) != 0;
    }, 30s)) << controller.Errors();
    EXPECT_TRUE(WaitUntil([&] { return controller.Errors().find(message) != std::string::npos; }))
        << controller.Errors();
    if (box != 0) DismissMessageBox(x, box);
    controller.Signal(SIGTERM);
    const auto status = controller.Wait(30s);
    ASSERT_TRUE(status) << "no exit on SIGTERM";
    EXPECT_EQ(status->exitCode, 0);
  }
}

// Without `exename` the command line would be the window number alone: a program of that
// name on PATH must not run.
TEST(reliability_limits, no_exename_runs_no_program_named_by_the_window_number) {
  XDesktop x;
  TempDir dir;
  const std::string ini = dir.Write("zentaline.ini", "[SYSTEM]\nreadinterval=0\nchildcount=3\n");
  const std::string programs = dir.File("programs");
  std::filesystem::create_directory(programs);
  for (const char* number : {"0", "1", "2"}) {
    const std::string program = programs + "/" + number;
    WriteBytes(program, "#!/bin/sh\ntouch \"$0.ran\"\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  }
  const char* path = std::getenv("PATH");
  Child controller = Child::Start(
      {bin("controller")},
      {.env = {"ZENTALINE_INI=" + ini, "PATH=" + programs + ":" + (path ? path : "/usr/bin:/bin")}});
  // The windows are started before the tray icon shows.
  ASSERT_NO_FATAL_FAILURE(ExpectTrayMenu(x, controller.pid())) << controller.Errors();
  std::this_thread::sleep_for(500ms);
  for (const char* number : {"0", "1", "2"})
    EXPECT_NE(::access((programs + "/" + number + ".ran").c_str(), F_OK), 0) << number << " ran";
  controller.Signal(SIGTERM);
  ASSERT_TRUE(controller.Wait(30s));
}

// A settings file far beyond the size bound (2 GB, sparse): the window starts on the
// defaults without reading it, says so once however often it reloads, and closes
// without writing it.
TEST(reliability_limits, a_huge_settings_file_is_neither_read_nor_rewritten) {
  XDesktop x;
  TempDir dir;
  const std::string ini = dir.Write("zentaline.ini", WindowIni(10));
  ASSERT_EQ(::truncate(ini.c_str(), 2'000'000'000), 0);
  const struct stat before = StatOf(ini);
  Caption caption = StartCaption(dir, ini, "0");
  ASSERT_TRUE(WaitUntil([&] { return CaptionWindow(x, "0") != 0; }, 30s)) << caption.process.Errors();
  Broadcast({"2", "0", "2"});
  std::this_thread::sleep_for(500ms);
  const long long rss = MemoryKiB(caption.process.pid(), "Rss");
  EXPECT_LT(rss, 256 * 1024) << "the file was read";
  std::printf("huge settings file: window resident size %lld KiB after three reloads\n", rss);
  Broadcast({"1"});
  const auto status = caption.process.Wait(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exitCode, 0);
  const std::string errors = caption.process.Errors();
  const std::string said = ini + ": larger than 16 MiB, not read; the defaults apply\n";
  EXPECT_EQ(errors.find(said), errors.rfind(said)) << errors;
  EXPECT_NE(errors.find(said), std::string::npos) << errors;
  const struct stat after = StatOf(ini);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// A stay-on-top change made while no window manager runs is kept for the one that starts
// next. This test ends the desktop's window manager and leaves its own running, so it
// comes last.
TEST(reliability_limits, stay_on_top_changed_without_a_window_manager_holds_for_the_next) {
  XDesktop x;
  TempDir dir;
  const std::string ini = dir.Write("zentaline.ini", WindowIni(10) + "stayontop=1\n");
  Caption caption = StartCaption(dir, ini, "0");
  xcb_window_t window = 0;
  ASSERT_TRUE(WaitUntil([&] { return (window = CaptionWindow(x, "0")) != 0; }, 30s));
  ASSERT_TRUE(WaitUntil([&] { return x.HasState(window, "_NET_WM_STATE_ABOVE"); }));

  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  for (const ProcessInfo& wm : ProcessesWithEnv("openbox", "DISPLAY", display))
    ::kill(wm.pid, SIGTERM);
  ASSERT_TRUE(WaitUntil([&] { return !x.SelectionOwner("WM_S0"); })) << "the window manager runs on";

  WriteBytes(ini, WindowIni(10) + "stayontop=0\n");
  Broadcast({"2"});
  EXPECT_TRUE(WaitUntil([&] { return !x.HasState(window, "_NET_WM_STATE_ABOVE"); }))
      << "the window kept its state while no window manager runs";

  std::vector<std::string> openbox = {"openbox", "--sm-disable"};
  if (::access("/etc/xdg/openbox/rc.xml", R_OK) == 0)
    openbox.insert(openbox.end(), {"--config-file", "/etc/xdg/openbox/rc.xml"});
  Child wm = Child::Start(openbox);
  ASSERT_TRUE(WaitUntil([&] { return x.SelectionOwner("WM_S0").has_value(); })) << wm.Errors();
  // The new manager has taken the window over (put it into a frame of its own) without
  // putting it above.
  const auto framed = [&] {
    const std::vector<xcb_window_t> top = x.Children(x.root());
    return std::find(top.begin(), top.end(), window) == top.end();
  };
  ASSERT_TRUE(WaitUntil(framed)) << wm.Errors();
  x.Sync();
  EXPECT_FALSE(x.HasState(window, "_NET_WM_STATE_ABOVE"));
  Broadcast({"1"});
  EXPECT_TRUE(caption.process.Wait(10s));
}

}  // namespace
}  // namespace zentaline::test
