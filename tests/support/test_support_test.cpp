// The process and directory helpers the other tests rely on.
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentaline::test {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

TEST(run_program, reports_status_output_and_takes_input_env_and_cwd) {
  TempDir dir;
  setenv("ZENTALINE_SUPPORT_INHERITED", "kept", 1);
  setenv("ZENTALINE_SUPPORT_REMOVED", "there", 1);
  struct Case {
    const char* why;
    std::vector<std::string> argv;
    RunOptions options;
    int exitCode;
    int signal;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"exit status and both streams apart",
       {"sh", "-c", "printf out; printf err >&2; exit 3"}, {}, 3, 0, "out", "err"},
      {"ended by a signal", {"sh", "-c", "kill -TERM $$"}, {}, -1, SIGTERM, "", ""},
      {"input reaches standard input, bytes unchanged",
       {"cat"}, {.input = std::string("a\r\n\0b", 5)}, 0, 0, std::string("a\r\n\0b", 5), ""},
      {"environment set, replaced, removed and inherited",
       {"sh", "-c",
        "printf %s \"$A $ZENTALINE_SUPPORT_INHERITED ${ZENTALINE_SUPPORT_REMOVED-gone}\""},
       {.env = {"A=1", "A=2", "ZENTALINE_SUPPORT_REMOVED"}}, 0, 0, "2 kept gone", ""},
      {"working directory", {"pwd"}, {.cwd = dir.path()}, 0, 0, dir.path() + "\n", ""},
      {"a blank in an argument stays one argument (no shell)",
       {"printf", "[%s]", "a b"}, {}, 0, 0, "[a b]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult r = zentaline::test::Run(c.argv, c.options);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(run_program, kills_a_program_that_outlives_its_timeout) {
  const RunResult r = zentaline::test::Run({"sleep", "30"}, {.timeout = 200ms});
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.signal, SIGKILL);
}

TEST(run_program, refuses_a_program_that_does_not_exist) {
  EXPECT_THROW(zentaline::test::Run({"/nonexistent/zentaline-no-such-program"}), std::runtime_error);
}

// A test that ignores or blocks a signal must not hand that on: the programs under test
// would then not react to SIGINT or SIGTERM as users see them do.
TEST(run_program, starts_programs_with_default_signal_handling) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGINT, &ignore, &before);
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &block, &old);

  const RunResult r = zentaline::test::Run({"grep", "-E", "^Sig(Ign|Blk)", "/proc/self/status"});

  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGINT, &before, nullptr);
  // Signals 1 to 31 only: glibc keeps its own real-time signals for itself.
  unsigned long long blocked = ~0ull, ignored = ~0ull;
  ASSERT_EQ(std::sscanf(r.out.c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored), 2) << r.out;
  EXPECT_EQ(blocked & 0x7fffffffull, 0u);
  EXPECT_EQ(ignored & 0x7fffffffull, 0u);
}

TEST(child, output_can_be_read_while_it_runs_and_it_ends_with_its_owner) {
  TempDir dir;
  // A program name with blanks and parentheses, as /proc/PID/stat shows it, must not
  // confuse the process list.
  const std::string odd = dir.File("a) b (c");
  ASSERT_EQ(symlink("/bin/sleep", odd.c_str()), 0);
  const std::string mark = "ZENTALINE_SUPPORT_MARK=" + dir.path();
  pid_t pid = 0;
  {
    Child talker = Child::Start({"sh", "-c", "echo started; echo oops >&2; exec sleep 30"});
    ASSERT_TRUE(WaitUntil([&] { return talker.Output() == "started\n"; }));
    EXPECT_EQ(talker.Errors(), "oops\n");
    EXPECT_TRUE(talker.Running());
    EXPECT_FALSE(talker.Wait(50ms));

    Child sleeper = Child::Start({odd, "30"}, {.env = {mark}});
    pid = sleeper.pid();
    std::vector<ProcessInfo> found;
    ASSERT_TRUE(WaitUntil([&] {
      found = ProcessesWithEnv("sleep", "ZENTALINE_SUPPORT_MARK", dir.path());
      return !found.empty();
    }));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pid, pid);
    EXPECT_EQ(found[0].ppid, getpid());
    EXPECT_EQ(ProcessEnv(pid, "ZENTALINE_SUPPORT_MARK"), dir.path());
    EXPECT_EQ(ProcessEnv(pid, "ZENTALINE_SUPPORT_NOT_SET"), std::nullopt);
  }
  EXPECT_TRUE(ProcessesWithEnv("sleep", "ZENTALINE_SUPPORT_MARK", dir.path()).empty());
  EXPECT_NE(kill(pid, 0), 0) << "the child was neither killed nor reaped";
}

TEST(child, reports_how_it_ended) {
  Child exits = Child::Start({"sh", "-c", "exit 4"});
  const std::optional<ExitStatus> status = exits.Wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exitCode, 4);
  EXPECT_FALSE(exits.Running());

  Child waits = Child::Start({"sleep", "30"});
  waits.Signal(SIGTERM);
  EXPECT_EQ(waits.Wait()->signal, SIGTERM);
  EXPECT_EQ(waits.Kill().signal, SIGTERM) << "killing an ended child changes nothing";
}

TEST(temp_dir, keeps_bytes_exactly_and_is_removed_with_its_content) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    const std::string bytes("x\r\n\0\x1a\xff", 6);
    EXPECT_EQ(dir.Write("f.ini", bytes), path + "/f.ini");
    EXPECT_EQ(dir.Read("f.ini"), bytes);
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0700), 0);
    dir.Write("sub/inner", "1");
    EXPECT_THROW(dir.Read("missing"), std::runtime_error);
  }
  EXPECT_FALSE(Exists(path));
}

}  // namespace
}  // namespace zentaline::test
