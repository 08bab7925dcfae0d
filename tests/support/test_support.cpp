#include "test_support.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zentaline::test {

namespace {

// Reads a file that may not exist (yet); empty then.
std::string ReadIfThere(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  if (in) content << in.rdbuf();
  return content.str();
}

// Removes a tree without following links. Directories are made accessible first: a test may
// have left one read-only.
void RemoveTree(const std::string& path) {
  chmod(path.c_str(), S_IRWXU);
  DIR* dir = opendir(path.c_str());
  if (dir) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat st {};
      if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        RemoveTree(child);
      else
        unlink(child.c_str());
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}

std::string_view NameOf(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

// This process's environment with the additions applied.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& additions) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& change : additions) {
    const std::string_view name = NameOf(change);
    std::erase_if(env, [&](const std::string& e) { return NameOf(e) == name; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

ExitStatus StatusOf(int status) {
  ExitStatus result;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/zentaline-test.XXXXXX";
  if (!mkdtemp(templ.data())) throw std::runtime_error("cannot make a temporary directory");
  m_path = templ;
}

TempDir::~TempDir() { RemoveTree(m_path); }

Child Child::Start(const std::vector<std::string>& argv, const RunOptions& options) {
  if (argv.empty()) throw std::invalid_argument("Child::Start: empty argument vector");
  Child child;
  child.m_logs = std::make_unique<TempDir>();
  const std::string input =
      options.input.empty() ? "/dev/null" : child.m_logs->Write("stdin", options.input);
  const std::string out = child.m_logs->File("stdout");
  const std::string err = child.m_logs->File("stderr");

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&setup.actions, 2, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Descriptors of the test (an X connection, say) are not the program's business.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (!options.cwd.empty())
    posix_spawn_file_actions_addchdir_np(&setup.actions, options.cwd.c_str());

  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setpgroup(&setup.attr, 0);
  posix_spawnattr_setflags(&setup.attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env = ChildEnvironment(options.env);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int rc = posix_spawnp(&child.m_pid, argv[0].c_str(), &setup.actions, &setup.attr,
                              args.data(), envp.data());
  if (rc != 0) {
    child.m_pid = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  return child;
}

Child::Child(Child&& other) noexcept
    : m_pid(other.m_pid), m_status(other.m_status), m_logs(std::move(other.m_logs)) {
  other.m_pid = -1;
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    Release();
    m_pid = other.m_pid;
    m_status = other.m_status;
    m_logs = std::move(other.m_logs);
    other.m_pid = -1;
  }
  return *this;
}

Child::~Child() { Release(); }

void Child::Release() {
  if (m_pid > 0 && !m_status) Kill();
  m_pid = -1;
}

bool Child::Running() {
  if (m_pid <= 0 || m_status) return false;
  int status = 0;
  const pid_t r = waitpid(m_pid, &status, WNOHANG);
  if (r == m_pid) {
    m_status = StatusOf(status);
    return false;
  }
  return r == 0;
}

void Child::Signal(int signal) {
  if (m_pid > 0 && !m_status) kill(m_pid, signal);
}

std::optional<ExitStatus> Child::Wait(std::chrono::milliseconds timeout) {
  WaitUntil([this] { return !Running(); }, timeout, 2ms);
  return m_status;
}

ExitStatus Child::Kill() {
  if (m_pid > 0 && !m_status) {
    kill(-m_pid, SIGKILL);  // its process group: helpers it started go with it
    kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_status = StatusOf(status);
  }
  return m_status.value_or(ExitStatus{});
}

std::string Child::Output() const {
  return m_logs ? ReadIfThere(m_logs->File("stdout")) : std::string();
}

std::string Child::Errors() const {
  return m_logs ? ReadIfThere(m_logs->File("stderr")) : std::string();
}

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  Child child = Child::Start(argv, options);
  RunResult result;
  std::optional<ExitStatus> status = child.Wait(options.timeout);
  if (!status) {
    result.timedOut = true;
    status = child.Kill();
  }
  result.exitCode = status->exitCode;
  result.signal = status->signal;
  result.out = child.Output();
  result.err = child.Errors();
  return result;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

std::vector<ProcessInfo> ListProcesses() {
  std::vector<ProcessInfo> list;
  DIR* proc = opendir("/proc");
  if (!proc) return list;
  const uid_t me = getuid();
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    const std::string dir = std::string("/proc/") + entry->d_name;
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || st.st_uid != me) continue;
    // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so parse from the
    // last ')'.
    const std::string stat_line = ReadIfThere(dir + "/stat");
    const size_t close = stat_line.rfind(')');
    const size_t open = stat_line.find('(');
    if (close == std::string::npos || open == std::string::npos) continue;
    std::istringstream rest(stat_line.substr(close + 1));
    char state = 0;
    long ppid = 0;
    rest >> state >> ppid;
    if (state == 'Z' || state == 'X') continue;

    ProcessInfo info;
    info.pid = static_cast<pid_t>(pid);
    info.ppid = static_cast<pid_t>(ppid);
    char exe[4096];
    const ssize_t n = readlink((dir + "/exe").c_str(), exe, sizeof exe - 1);
    if (n > 0) {
      std::string path(exe, static_cast<size_t>(n));
      constexpr std::string_view deleted = " (deleted)";
      if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
      info.name = path.substr(path.rfind('/') + 1);
    } else {
      info.name = stat_line.substr(open + 1, close - open - 1);
    }
    list.push_back(std::move(info));
  }
  closedir(proc);
  return list;
}

std::optional<std::string> ProcessEnv(pid_t pid, std::string_view name) {
  const std::string environ_bytes = ReadIfThere("/proc/" + std::to_string(pid) + "/environ");
  size_t start = 0;
  while (start < environ_bytes.size()) {
    size_t end = environ_bytes.find('\0', start);
    if (end == std::string::npos) end = environ_bytes.size();
    const std::string_view entry(environ_bytes.data() + start, end - start);
    if (NameOf(entry) == name && entry.size() > name.size())
      return std::string(entry.substr(name.size() + 1));
    start = end + 1;
  }
  return std::nullopt;
}

std::vector<ProcessInfo> ProcessesWithEnv(std::string_view name, std::string_view variable,
                                          std::string_view value) {
  std::vector<ProcessInfo> found;
  for (ProcessInfo& p : ListProcesses()) {
    if (p.name != name) continue;
    const std::optional<std::string> v = ProcessEnv(p.pid, variable);
    if (v && *v == value) found.push_back(std::move(p));
  }
  return found;
}

std::vector<ProcessInfo> ProcessesOnThisDisplay(std::string_view name) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return {};
  return ProcessesWithEnv(name, "DISPLAY", display);
}

void StopController(Child& controller, std::chrono::milliseconds timeout) {
  controller.Signal(SIGTERM);
  const std::optional<ExitStatus> status = controller.Wait(timeout);
  ASSERT_TRUE(status) << "the controller did not end on SIGTERM";
  EXPECT_EQ(status->exitCode, 0) << controller.Errors();
  EXPECT_TRUE(WaitUntil([] { return ProcessesOnThisDisplay("draw").empty(); }, timeout))
      << "caption windows are left on the display";
}

}  // namespace zentaline::test
