#include "processinfo.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "child_fixture.h"
#include "child_process_posix.h"

using zentaline::controller::StartChild;
using zentaline::controller::TProcessInfo;
using processinfo = ChildFixture;

namespace {

// Runs the test with `dir` as the current directory.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir) : m_old(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CurrentDirectory() { std::filesystem::current_path(m_old); }

 private:
  std::filesystem::path m_old;
};

}  // namespace

TEST_F(processinfo, child_gets_its_words_the_current_directory_a_new_session_and_a_clean_start) {
  // A descriptor opened without close-on-exec must still not reach the child, nor a
  // signal this process ignores or blocks.
  const int leaky = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 3);
  CurrentDirectory cwd(m_dir);
  struct sigaction ignore {}, oldHup {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &oldHup);
  sigset_t usr1, oldMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, &oldMask);

  TProcessInfo record;
  ASSERT_TRUE(record.SetCommandLine(ChildCommand() + " 0"));
  const int started = StartChild(record);
  close(leaky);
  sigaction(SIGHUP, &oldHup, nullptr);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  ASSERT_EQ(started, 0);

  const auto& info = record.ProcessInfo();
  EXPECT_GT(info.dwProcessId, 0);
  EXPECT_GE(info.hProcess, 3);
  EXPECT_EQ(info.hThread, 0);
  const Report report = WaitForReport(info.dwProcessId);
  EXPECT_EQ(report.args, std::vector<std::string>{"0"});
  EXPECT_EQ(report.cwd, m_dir);
  EXPECT_EQ(report.sid, info.dwProcessId);
  for (int fd : report.fds) EXPECT_LE(fd, 2) << "descriptor " << fd << " leaked into the child";
  // The standard signals 1-31 (bits 0-30); the C library keeps some of its own above.
  auto standard = [](const std::string& mask) { return std::stoull(mask, nullptr, 16) & 0x7fffffffu; };
  EXPECT_EQ(standard(report.blockedSignals), 0u) << report.blockedSignals;
  EXPECT_EQ(standard(report.ignoredSignals), 0u) << report.ignoredSignals;
}

TEST_F(processinfo, shell_syntax_reaches_the_child_as_plain_arguments) {
  struct Case {
    std::string words;  // between the program and the window number
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"; touch pwned", {";", "touch", "pwned"}},
      {"$(touch pwned) `touch pwned`", {"$(touch", "pwned)", "`touch", "pwned`"}},
      {"| tee pwned > pwned2 && x", {"|", "tee", "pwned", ">", "pwned2", "&&", "x"}},
      {"$HOME ~ * 'single quoted'", {"$HOME", "~", "*", "'single", "quoted'"}},
      // Double quotes group blanks and are removed, also inside a word and when empty.
      {"\"a  b\" c\"d e\"f \"\"", {"a  b", "cd ef", ""}},
      // Runs of blanks and tabs separate words once.
      {"  x\t\ty  ", {"x", "y"}},
      // A backslash is an ordinary character, also before a quote.
      {"back\\slash \\\"q\"", {"back\\slash", "\\q"}},
  };
  CurrentDirectory cwd(m_dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    TProcessInfo record;
    ASSERT_TRUE(record.SetCommandLine(ChildCommand() + " " + c.words + " 7"));
    ASSERT_EQ(StartChild(record), 0);
    std::vector<std::string> expected = c.args;
    expected.push_back("7");
    EXPECT_EQ(WaitForReport(record.ProcessInfo().dwProcessId).args, expected);
  }
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/pwned"));
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/pwned2"));
}

TEST_F(processinfo, failed_starts_return_an_error_and_start_nothing) {
  const std::string script = m_dir + "/not-executable";
  std::ofstream(script) << "#!/bin/sh\nexit 0\n";
  const std::string noFormat = m_dir + "/no-format";
  std::ofstream(noFormat) << "this is not a program\n";
  chmod(noFormat.c_str(), 0755);

  const std::string program = ChildCommand();
  auto padded = [&](std::size_t length) {
    std::string line = program + " ";
    line += std::string(length - line.size() - 2, 'x') + " 0";
    return line;
  };
  struct Case {
    std::string name;
    std::string commandLine;
    int error;
  };
  const Case cases[] = {
      {"missing program", m_dir + "/missing 0", ENOENT},
      {"empty exename", " 0", ENOENT},
      {"not executable", script + " 0", ENOENT},
      {"a directory", m_dir + " 0", ENOENT},
      {"exec refuses the file", noFormat + " 0", ENOEXEC},
      {"260 bytes do not fit the buffer", padded(260), E2BIG},
      {"259 bytes do", padded(259), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TProcessInfo record;
    EXPECT_EQ(record.SetCommandLine(c.commandLine), c.commandLine.size() <= 259);
    EXPECT_EQ(StartChild(record), c.error);
    if (c.error == 0) {
      EXPECT_EQ(std::string(record.CommandLine()), c.commandLine);
      EXPECT_EQ(WaitForReport(record.ProcessInfo().dwProcessId).args.size(), 2u);
    } else {
      EXPECT_EQ(record.ProcessInfo().dwProcessId, 0);
      EXPECT_EQ(record.ProcessInfo().hProcess, -1);
    }
  }
}

TEST_F(processinfo, program_is_found_by_path_then_own_directory_then_PATH) {
  namespace fs = std::filesystem;
  auto makeProgram = [](const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), 0755);
  };
  const std::string own = m_dir + "/own", onPath = m_dir + "/bin", cwd = m_dir + "/cwd";
  makeProgram(own + "/both");
  makeProgram(onPath + "/both");
  makeProgram(onPath + "/pathonly");
  makeProgram(cwd + "/here");
  makeProgram(cwd + "/sub/rel");

  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  // The empty element would mean the current directory; it is not searched.
  setenv("PATH", ("::" + onPath).c_str(), 1);
  CurrentDirectory inCwd(cwd);

  struct Case {
    std::string word;
    std::string found;
  };
  const Case cases[] = {
      {"both", own + "/both"},
      {"pathonly", onPath + "/pathonly"},
      {"here", ""},  // a bare name is never looked up in the current directory
      {"./here", "./here"},
      {"sub/rel", "sub/rel"},
      {onPath + "/both", onPath + "/both"},
      {"missing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(zentaline::platform::FindProgram(c.word, own), c.found);
  }
  setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(processinfo, an_unquoted_path_with_blanks_is_found_by_its_longer_prefixes) {
  namespace fs = std::filesystem;
  auto makeProgram = [](const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), 0755);
  };
  const std::string spaced = m_dir + "/dir with  space", own = m_dir + "/own";
  makeProgram(spaced + "/prog");
  makeProgram(m_dir + "/first");
  makeProgram(m_dir + "/first word/prog");
  makeProgram(own + "/my prog");
  fs::create_directories(m_dir + "/dir");

  struct Case {
    std::string commandLine;
    std::string program;  // empty: nothing starts
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {spaced + "/prog 0", spaced + "/prog", {spaced + "/prog", "0"}},
      {spaced + "/prog", spaced + "/prog", {spaced + "/prog"}},
      {spaced + "/prog  a \"b c\"", spaced + "/prog", {spaced + "/prog", "a", "b c"}},
      // The shortest prefix that names a program wins, as on Windows.
      {m_dir + "/first word/prog 0", m_dir + "/first", {m_dir + "/first", "word/prog", "0"}},
      {"my prog 0", own + "/my prog", {"my prog", "0"}},
      // A quoted start is taken as written; a quote ends the search.
      {"\"" + m_dir + "/dir\" with  space/prog 0", "", {}},
      {m_dir + "/dir \"with\"  space/prog 0", "", {}},
      {spaced + "/missing 0", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    const auto command = zentaline::platform::ResolveCommand(c.commandLine, own);
    EXPECT_EQ(command.program, c.program);
    if (!c.program.empty()) {
      EXPECT_EQ(command.argv, c.argv);
    }
  }

  // The child started so gets only the words after its path.
  const std::string child = spaced + "/child";
  fs::copy_file(ChildCommand().substr(1, ChildCommand().size() - 2), child);
  TProcessInfo record;
  record.SetCommandLine(child + " 0");
  ASSERT_EQ(StartChild(record), 0);
  EXPECT_EQ(WaitForReport(record.ProcessInfo().dwProcessId).args, (std::vector<std::string>{"0"}));
}
