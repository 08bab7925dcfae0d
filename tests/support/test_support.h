#pragma once

// Helpers shared by the tests: temporary directories and files, running programs, waiting
// for a condition, and looking at the processes of this user. Nothing here needs a display
// (library zentaline_test_core); the X helpers are in x_desktop.h (zentaline_test_support).
//
//   TempDir dir;                                    // removed with its content at the end
//   std::string ini = dir.Write("zentaline.ini", "[SYSTEM]\r\n");
//   WriteBytes(dir.File("other.ini"), "[A]\n");     // a failure fails the test
//   EXPECT_EQ(ReadBytes(ini), "[SYSTEM]\r\n");
//   EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"other.ini", "zentaline.ini"}));
//
//   RunResult r = zentaline::test::Run({bin("draw"), "0"}, {.env = {"ZENTALINE_INI=" + ini}});
//   EXPECT_EQ(r.exitCode, 0) << r.err;             // r.out / r.err hold what it printed
//
//   Child listener = Child::Start({tool("control_listen")});
//   ASSERT_TRUE(WaitUntil([&] { return listener.Output().ends_with("code 1\n"); }));
//   listener.Signal(SIGTERM); listener.Wait();
//
//   EXPECT_TRUE(ProcessesOnThisDisplay("draw").empty());
//   StopController(controller);                     // it and its caption windows end
//
// Programs are started with posix_spawn from an argument vector (never a shell), with all
// signals at their defaults and none blocked. A bare program name is looked up on this
// process's PATH (not on one given in the options).
// Environment entries "NAME=VALUE" set or replace a variable; an entry "NAME" removes it.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentaline::test {

using namespace std::chrono_literals;

// Paths of the programs of this build: bin("draw"), tool("control_send").
std::string bin(std::string_view program);
std::string tool(std::string_view program);

// A fresh private directory under $TMPDIR (or /tmp); it and everything in it is removed
// when the object goes away, also parts a test made read-only.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return m_path; }
  // path() + "/" + name
  std::string File(std::string_view name) const;
  // Writes `bytes` (exactly, binary) to File(name) and returns that path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  // The whole content of File(name); throws when it cannot be read.
  std::string Read(std::string_view name) const;

 private:
  std::string m_path;
};

// Files by full path, for tests that check what a program wrote. Unlike TempDir::Read and
// Write, ReadBytes and WriteBytes report a failure to the running test instead of throwing.
// The whole file, binary; "" when it cannot be read.
std::string ReadBytes(const std::string& path);
// Writes `bytes` exactly, replacing what was there.
void WriteBytes(const std::string& path, std::string_view bytes);
// The names in a directory, without "." and "..", sorted; throws when it cannot be listed.
std::vector<std::string> ListDir(const std::string& dir);

struct RunOptions {
  std::vector<std::string> env{};  // "NAME=VALUE" sets, "NAME" removes
  std::string cwd{};               // empty: the current directory
  std::string input{};             // fed to the program's standard input
  std::chrono::milliseconds timeout = 60s;
};

struct RunResult {
  int exitCode = -1;   // -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, 0 when it exited
  bool timedOut = false;  // it was killed (SIGKILL) because the timeout passed
  std::string out;
  std::string err;
};

// Runs a program to its end and captures its output. Throws when it cannot be started.
// Inside a TEST or TEST_F body write zentaline::test::Run: testing::Test's private Run
// hides it there.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});

struct ExitStatus {
  int exitCode = -1;  // -1 when it was ended by a signal
  int signal = 0;
};

// A long-running program started in its own process group. Its standard output and error
// go to files that Output() and Errors() read at any time. A child still running when the
// object goes away is killed (SIGKILL) and reaped.
class Child {
 public:
  static Child Start(const std::vector<std::string>& argv, const RunOptions& options = {});
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  ~Child();

  pid_t pid() const { return m_pid; }
  bool Running();
  void Signal(int signal);
  // Waits for the end; nothing when it still runs after `timeout`.
  std::optional<ExitStatus> Wait(std::chrono::milliseconds timeout = 10s);
  // SIGKILL and reap.
  ExitStatus Kill();
  std::string Output() const;
  std::string Errors() const;

 private:
  Child() = default;
  void Release();

  pid_t m_pid = -1;
  std::optional<ExitStatus> m_status;
  std::unique_ptr<TempDir> m_logs;
};

// Polls `condition` every `interval` until it is true (returns true) or `timeout` has passed
// (returns false). For waiting in tests; never assert on how long it took.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s,
               std::chrono::milliseconds interval = 10ms);

struct ProcessInfo {
  pid_t pid = 0;
  pid_t ppid = 0;
  std::string name;  // the executable's base name (from /proc/PID/exe, else comm)
};

// Every live (not zombie) process of this user.
std::vector<ProcessInfo> ListProcesses();
// A variable of a process's environment as it was started; nothing when it is not set or
// the environment cannot be read.
std::optional<std::string> ProcessEnv(pid_t pid, std::string_view name);
// Live processes named `name` whose DISPLAY is this process's DISPLAY: the programs running
// on this test's own virtual desktop, not those of tests running beside it.
std::vector<ProcessInfo> ProcessesOnThisDisplay(std::string_view name);
// Live processes named `name` started with `variable`=`value` in their environment.
std::vector<ProcessInfo> ProcessesWithEnv(std::string_view name, std::string_view variable,
                                          std::string_view value);

// Ends the controller with SIGTERM, as a session's end does, expects exit code 0, and waits
// until no caption window is left on this display. The windows write their geometry into
// the settings file as they close: a test's directory removed before they are gone makes
// the write fail, and the window stays with its error box open.
void StopController(Child& controller, std::chrono::milliseconds timeout = 20s);

}  // namespace zentaline::test
