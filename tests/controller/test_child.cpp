// A stand-in for a caption window in the registry's tests. It writes what it was given
// into "<pid>.txt" in the directory $ZENTALINE_TEST_CHILD_OUT and ends (or, when
// $ZENTALINE_TEST_CHILD_WAIT is set, first waits until its standard input closes or a
// signal ends it). Lines: "cwd <dir>", "sid <session id>", "SigBlk:" and "SigIgn:" as
// /proc/self/status gives them, "fd <n>" for every open descriptor, then "arg <text>" for
// every argument after the program name.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* outDir = std::getenv("ZENTALINE_TEST_CHILD_OUT");
  if (!outDir) return 2;
  const std::string path = std::string(outDir) + "/" + std::to_string(getpid()) + ".txt";
  const std::string partial = path + ".part";
  // Everything is gathered before the output file is opened, so that its descriptor
  // is not listed.
  std::string text;
  char cwd[4096] = {};
  if (getcwd(cwd, sizeof cwd)) text += "cwd " + std::string(cwd) + "\n";
  text += "sid " + std::to_string(getsid(0)) + "\n";
  {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:")) text += line + "\n";
  }
  if (DIR* dir = opendir("/proc/self/fd")) {
    const int own = dirfd(dir);
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      const int fd = std::atoi(e->d_name);
      if (fd != own) text += "fd " + std::to_string(fd) + "\n";
    }
    closedir(dir);
  }
  for (int i = 1; i < argc; ++i) text += "arg " + std::string(argv[i]) + "\n";
  std::ofstream(partial) << text;
  // The reader sees the file only once it is complete.
  std::rename(partial.c_str(), path.c_str());
  if (std::getenv("ZENTALINE_TEST_CHILD_WAIT")) pause();
  return 0;
}
