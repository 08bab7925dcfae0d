#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "test_support.h"

// A temporary directory that the test child writes its reports into, removed at the end.
class ChildFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // What the child with this pid reported (waits for its report, up to a generous limit,
  // and collects its exit status once it has ended).
  struct Report {
    std::string cwd;
    pid_t sid = 0;
    std::string blockedSignals;  // hexadecimal masks as /proc/PID/status gives them
    std::string ignoredSignals;
    std::vector<int> fds;
    std::vector<std::string> args;
  };
  Report WaitForReport(pid_t pid);

  // The test child's command word: its full path, quoted.
  static std::string ChildCommand();
  static int OpenFdCount();

  zentaline::test::TempDir m_tmp;
  const std::string m_dir = m_tmp.path();
};
