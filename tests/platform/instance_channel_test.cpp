#include "instance_channel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace zentaline::platform {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

constexpr std::size_t kMax = 32;
constexpr int kRefused = 3;

// The channel's files in a runtime directory of the test's own.
class instance_channel : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1); }

  // Sends from another thread while this one runs the event loop that serves.
  InstanceDelivery Send(const std::string& key, const std::string& request, bool claimed = false) {
    InstanceDelivery delivery;
    std::atomic<bool> done = false;
    std::thread client([&] {
      delivery = SendInstanceRequest(key, request, claimed);
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    return delivery;
  }

  // A connection to the server of `key` that sends nothing; -1 when it cannot be made.
  int Connect(const std::string& key) {
    const std::string path = m_runtime.File("zentaline-" + key + ".socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  int m_argc = 1;
  char m_name[5] = "test";
  char* m_argv[1] = {m_name};
  QCoreApplication m_app{m_argc, m_argv};
  TempDir m_runtime;
};

TEST_F(instance_channel, serves_requests_until_it_ends_and_leaves_nothing_behind) {
  std::vector<std::string> seen;
  InstanceClaim claim = ClaimInstance("k1", kMax, kRefused, [&](std::string_view request) {
    seen.emplace_back(request);
    return 1;
  });
  ASSERT_EQ(claim.outcome, InstanceClaim::Claimed) << claim.problem;

  // A second claim of the key finds the first; another key is free.
  EXPECT_EQ(ClaimInstance("k1", kMax, kRefused, [](std::string_view) { return 1; }).outcome,
            InstanceClaim::AnotherRuns);
  EXPECT_EQ(ClaimInstance("k2", kMax, kRefused, [](std::string_view) { return 1; }).outcome,
            InstanceClaim::Claimed);

  InstanceDelivery d = Send("k1", "quit");
  EXPECT_EQ(d.outcome, InstanceDelivery::Answered);
  EXPECT_EQ(d.answer, 1);
  // Too long: refused unread.
  d = Send("k1", std::string(kMax + 1, 'x'));
  EXPECT_EQ(d.outcome, InstanceDelivery::Answered);
  EXPECT_EQ(d.answer, kRefused);
  EXPECT_EQ(seen, std::vector<std::string>{"quit"});

  claim.server.reset();
  EXPECT_EQ(Send("k1", "quit").outcome, InstanceDelivery::NoServer);
  EXPECT_EQ(test::ListDir(m_runtime.path()), std::vector<std::string>{});
  // The key is free again.
  EXPECT_EQ(ClaimInstance("k1", kMax, kRefused, [](std::string_view) { return 1; }).outcome,
            InstanceClaim::Claimed);
}

TEST_F(instance_channel, a_socket_left_by_a_controller_that_died_is_taken_over) {
  // What a killed controller leaves: both files, no lock held, no one listening.
  m_runtime.Write("zentaline-k1.lock", "");
  m_runtime.Write("zentaline-k1.socket", "");
  EXPECT_EQ(Send("k1", "quit").outcome, InstanceDelivery::NoServer);
  InstanceClaim claim = ClaimInstance("k1", kMax, kRefused, [](std::string_view) { return 2; });
  ASSERT_EQ(claim.outcome, InstanceClaim::Claimed) << claim.problem;
  EXPECT_EQ(Send("k1", "about").answer, 2);
}

// Connections that never send fill what the server takes at a time: a request behind them
// is still answered, and each of them is told it was refused.
TEST_F(instance_channel, connections_that_send_nothing_are_refused_and_hold_up_no_request) {
  InstanceClaim claim = ClaimInstance("k4", kMax, kRefused, [](std::string_view) { return 1; });
  ASSERT_EQ(claim.outcome, InstanceClaim::Claimed) << claim.problem;
  std::vector<int> silent;
  for (int i = 0; i < 80; ++i) {
    silent.push_back(Connect("k4"));
    ASSERT_GE(silent.back(), 0) << std::strerror(errno);
  }
  const InstanceDelivery d = Send("k4", "about");
  EXPECT_EQ(d.outcome, InstanceDelivery::Answered);
  EXPECT_EQ(d.answer, 1);

  const auto refused = [](int fd) {
    pollfd ready{fd, POLLIN, 0};
    char code = 0;
    return ::poll(&ready, 1, 0) == 1 && ::recv(fd, &code, 1, MSG_PEEK) == 1 && code == kRefused;
  };
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (const int fd : silent)
          if (!refused(fd)) return false;
        return true;
      },
      60s));
  for (const int fd : silent) ::close(fd);
}

// Without a private runtime directory the channel goes to the user's cache directory, in
// a folder that only this user can have made; where the cache directory is open to others
// the channel is not put there.
TEST_F(instance_channel, without_a_private_runtime_directory_it_takes_a_folder_of_the_users_cache) {
  struct Case {
    const char* what;
    mode_t runtimeMode;
    mode_t cacheMode;
    bool inCache;
  };
  const Case cases[] = {
      {"a runtime directory others may enter", 0755, 0700, true},
      {"a cache directory that others may read", 0755, 0755, true},
      {"a cache directory that others may write", 0755, 0777, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir cache;
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    ::chmod(m_runtime.path().c_str(), c.runtimeMode);
    ::chmod(cache.path().c_str(), c.cacheMode);
    InstanceClaim claim = ClaimInstance("k3", kMax, kRefused, [](std::string_view) { return 1; });
    EXPECT_EQ(test::ListDir(m_runtime.path()), std::vector<std::string>{});
    if (!c.inCache) {
      EXPECT_EQ(test::ListDir(cache.path()), std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(claim.outcome, InstanceClaim::Claimed) << claim.problem;
    struct stat st {};
    ASSERT_EQ(::lstat(cache.File("zentaline").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(Send("k3", "about").answer, 1);
    claim.server.reset();
    EXPECT_EQ(test::ListDir(cache.File("zentaline")), std::vector<std::string>{});
  }
  ::chmod(m_runtime.path().c_str(), 0700);
  ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace zentaline::platform
