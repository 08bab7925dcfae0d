#include "child_fixture.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

void ChildFixture::SetUp() { setenv("ZENTALINE_TEST_CHILD_OUT", m_dir.c_str(), 1); }

void ChildFixture::TearDown() { unsetenv("ZENTALINE_TEST_CHILD_OUT"); }

ChildFixture::Report ChildFixture::WaitForReport(pid_t pid) {
  const std::string path = m_dir + "/" + std::to_string(pid) + ".txt";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Report report;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "no report from child " << pid;
  std::string line;
  while (std::getline(in, line)) {
    const std::string value = line.substr(line.find(' ') + 1);
    if (line.starts_with("cwd ")) report.cwd = value;
    if (line.starts_with("sid ")) report.sid = std::atoi(value.c_str());
    if (line.starts_with("SigBlk:")) report.blockedSignals = Trimmed(line.substr(7));
    if (line.starts_with("SigIgn:")) report.ignoredSignals = Trimmed(line.substr(7));
    if (line.starts_with("fd ")) report.fds.push_back(std::atoi(value.c_str()));
    if (line.starts_with("arg ")) report.args.push_back(value);
  }
  if (!std::getenv("ZENTALINE_TEST_CHILD_WAIT")) waitpid(pid, nullptr, 0);
  return report;
}

std::string ChildFixture::ChildCommand() {
  return "\"" ZENTALINE_TEST_BIN_DIR "/controller_test_child\"";
}

int ChildFixture::OpenFdCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count - 1;  // the directory's own descriptor
}
