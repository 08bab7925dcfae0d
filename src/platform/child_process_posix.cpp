#include "child_process_posix.h"

#include "child_process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zentaline::platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// Whether a new descriptor would still leave kSpareDescriptors free. Descriptors are
// handed out lowest first, so the lowest free one shows how many are in use.
bool DescriptorsToSpare() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe < 0) return false;
  close(probe);
  return static_cast<rlim_t>(probe) + kSpareDescriptors < limit.rlim_cur;
}

}  // namespace

void RaiseDescriptorLimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  // Failure keeps the old limit, which the starts then respect.
  (void)setrlimit(RLIMIT_NOFILE, &limit);
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;  // also true for a word that so far is only an empty quoted pair
  bool quoted = false;
  for (char c : commandLine) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (IsBlank(c) && !quoted) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::string FindProgram(const std::string& word, const std::string& ownDirectory) {
  if (word.empty()) return {};
  if (word.find('/') != std::string::npos) return IsExecutableFile(word) ? word : std::string();

  if (!ownDirectory.empty()) {
    std::string candidate = ownDirectory + "/" + word;
    if (IsExecutableFile(candidate)) return candidate;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty PATH element would mean the current directory, which is not searched.
    if (dir.empty()) continue;
    std::string candidate = std::string(dir) + "/" + word;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

std::string OwnDirectory() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  std::string path(buffer, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

ResolvedCommand ResolveCommand(std::string_view commandLine, const std::string& ownDirectory) {
  ResolvedCommand command;
  command.argv = SplitCommandLine(commandLine);
  if (command.argv.empty()) return command;
  command.program = FindProgram(command.argv.front(), ownDirectory);
  if (!command.program.empty()) return command;

  // A path with blanks whose quotes were lost (the settings reader removes one enclosing
  // pair): the longer prefixes up to each blank are tried in turn, as Windows does for an
  // unquoted program path. A quote ends the search; what it groups is not a path.
  const std::size_t start = commandLine.find_first_not_of(" \t");
  std::size_t end = start;
  while (true) {
    end = commandLine.find_first_of(" \t", end);
    if (end == std::string_view::npos) break;
    end = commandLine.find_first_not_of(" \t", end);
    if (end == std::string_view::npos) break;
    end = commandLine.find_first_of(" \t", end);
    const std::string_view prefix =
        commandLine.substr(start, end == std::string_view::npos ? end : end - start);
    if (prefix.find('"') != std::string_view::npos) break;
    std::string program = FindProgram(std::string(prefix), ownDirectory);
    if (!program.empty()) {
      command.program = std::move(program);
      command.argv =
          SplitCommandLine(end == std::string_view::npos ? "" : commandLine.substr(end));
      command.argv.insert(command.argv.begin(), std::string(prefix));
      return command;
    }
    if (end == std::string_view::npos) break;
  }
  return command;
}

int SpawnDetached(std::string_view commandLine, const std::string& ownDirectory,
                  StartedChild& child) {
  ResolvedCommand command = ResolveCommand(commandLine, ownDirectory);
  if (command.program.empty()) return ENOENT;
  std::vector<std::string>& words = command.argv;
  const std::string& program = command.program;
  // Each started child holds a descriptor; a program out of descriptors cannot go on.
  if (!DescriptorsToSpare()) return EMFILE;

  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (int e = posix_spawn_file_actions_init(&actions)) return e;
  if (int e = posix_spawnattr_init(&attributes)) {
    posix_spawn_file_actions_destroy(&actions);
    return e;
  }
  // Descriptors this process opened without close-on-exec (by a library, say) must not
  // leak into the child.
  int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The child starts with no signal blocked and every signal at its default action,
  // whatever this process set up for itself.
  sigset_t noSignals, allSignals;
  sigemptyset(&noSignals);
  sigfillset(&allSignals);
  if (!error) error = posix_spawnattr_setsigmask(&attributes, &noSignals);
  if (!error) error = posix_spawnattr_setsigdefault(&attributes, &allSignals);
  if (!error)
    error = posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  // glibc's posix_spawn reports a failed exec as its result, so a start either yields a
  // running program or an error code here.
  if (!error) error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error) return error;

  // The child cannot be reaped before this call (only we reap it), so the pid still
  // names it, as a zombie at worst.
  // WORKAROUND: glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage, so
  // C++ cannot link against it; the system call is made directly. The descriptor comes
  // with close-on-exec set.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    // Without its descriptor the child could be neither watched nor reaped: it is ended
    // and reaped now, and the start counts as failed.
    const int error = errno;
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return error;
  }
  child.pid = pid;
  child.pidfd = pidfd;
  return 0;
}

bool ReapIfEnded(pid_t pid) {
  int status = 0;
  pid_t result;
  do {
    result = waitpid(pid, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  return result == pid || (result < 0 && errno == ECHILD);
}

}  // namespace zentaline::platform

namespace zentaline::platform {

int StartProcess(std::string_view commandLine, StartedProcess& started) {
  static const std::string ownDirectory = OwnDirectory();
  StartedChild child;
  const int error = SpawnDetached(commandLine, ownDirectory, child);
  if (error) return error;
  started.process = child.pidfd;
  started.thread = 0;
  started.processId = child.pid;
  started.threadId = 0;
  return 0;
}

// A failed close does not matter: the descriptor is gone either way.
void CloseProcessHandle(ProcessHandle handle) {
  if (handle != kNoProcessHandle && handle != 0) ::close(static_cast<int>(handle));
}

}  // namespace zentaline::platform
