#include "processlist.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <memory>

#include "child_fixture.h"

using zentaline::controller::StartChild;
using zentaline::controller::TProcessInfo;
using zentaline::controller::TProcessList;
using processlist = ChildFixture;

TEST_F(processlist, keys_are_pids_in_start_order_and_freeing_closes_every_handle_only) {
  setenv("ZENTALINE_TEST_CHILD_WAIT", "1", 1);
  const int fdsBefore = OpenFdCount();
  std::vector<pid_t> pids;
  std::vector<int> handles;
  {
    TProcessList list;
    for (int i = 0; i < 3; ++i) {
      auto record = std::make_unique<TProcessInfo>();
      ASSERT_TRUE(record->SetCommandLine(ChildCommand() + " " + std::to_string(i)));
      ASSERT_EQ(StartChild(*record), 0);
      pids.push_back(record->ProcessInfo().dwProcessId);
      handles.push_back(record->ProcessInfo().hProcess);
      EXPECT_TRUE(list.AddProcess(std::move(record)));
    }
    ASSERT_EQ(list.Entries().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(list.Entries()[i].first, std::to_string(pids[i]));
      EXPECT_EQ(list.Entries()[i].second->ProcessInfo().hProcess, handles[i]);
      EXPECT_EQ(WaitForReport(pids[i]).args, std::vector<std::string>{std::to_string(i)});
    }
    EXPECT_EQ(OpenFdCount(), fdsBefore + 3);
  }
  EXPECT_EQ(OpenFdCount(), fdsBefore);
  for (int fd : handles) EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  // The children outlive the registry: it never terminates them.
  for (pid_t pid : pids) {
    EXPECT_EQ(kill(pid, 0), 0);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
  }
  unsetenv("ZENTALINE_TEST_CHILD_WAIT");
}
