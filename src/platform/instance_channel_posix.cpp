#include "instance_channel.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <system_error>
#include <thread>

#include "program_name.h"

namespace zentaline::platform {
namespace {

using namespace std::chrono_literals;

// How long a start waits for a controller that holds the claim but does not listen yet,
// and how long anyone waits for an answer.
constexpr auto kListenWait = 5s;
constexpr int kAnswerWaitMs = 10000;
// Connections that have not sent their request yet; beyond this the oldest is dropped.
constexpr std::size_t kMaxPending = 16;

std::string SystemError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// A directory that only this user can enter: a real directory (no link), ours, mode 0700
// or narrower.
bool IsPrivateDirectory(const std::string& dir) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// The directory of the channel's files, made when `create` and it is missing. Empty, with
// `problem` set, when there is none to use.
std::string ChannelDirectory(bool create, std::string& problem) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateDirectory(runtime)) return runtime;
  const std::string own = "/tmp/zentaline-" + std::to_string(::geteuid());
  if (create && ::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = SystemError("cannot create " + own, errno);
    return {};
  }
  if (!IsPrivateDirectory(own)) {
    struct stat st {};
    if (::lstat(own.c_str(), &st) != 0 && errno == ENOENT) return {};
    problem = own + " is not a directory of this user with mode 0700";
    return {};
  }
  return own;
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

uid_t PeerUid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
    return static_cast<uid_t>(-1);
  return credentials.uid;
}

class PosixInstanceServer : public InstanceServer {
 public:
  PosixInstanceServer(int lockFd, std::string lockPath, int listenFd, std::string socketPath,
                      std::size_t maxRequest, int refusedCode, InstanceHandler handler)
      : m_lockFd(lockFd),
        m_lockPath(std::move(lockPath)),
        m_listenFd(listenFd),
        m_socketPath(std::move(socketPath)),
        m_maxRequest(maxRequest),
        m_refusedCode(refusedCode),
        m_handler(std::move(handler)),
        m_listen(listenFd, QSocketNotifier::Read) {
    QObject::connect(&m_listen, &QSocketNotifier::activated, [this] { AcceptPending(); });
  }

  ~PosixInstanceServer() override {
    m_listen.setEnabled(false);
    for (Pending& pending : m_pending) Drop(pending);
    // Still holding the claim: both files are ours to remove, the lock file last.
    ::unlink(m_socketPath.c_str());
    ::close(m_listenFd);
    ::unlink(m_lockPath.c_str());
    ::close(m_lockFd);
  }

 private:
  struct Pending {
    int fd;
    std::unique_ptr<QSocketNotifier> notifier;
  };

  void AcceptPending() {
    for (;;) {
      const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      const uid_t peer = PeerUid(fd);
      if (peer != ::geteuid()) {
        std::fprintf(stderr, "%s: refused a request from uid %u, not this user\n",
                     ProgramName().c_str(), static_cast<unsigned>(peer));
        const char refused = static_cast<char>(m_refusedCode);
        (void)::send(fd, &refused, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
        continue;
      }
      if (m_pending.size() >= kMaxPending) {
        Drop(m_pending.front());
        m_pending.pop_front();
      }
      auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
      QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, fd] { Serve(fd); });
      m_pending.push_back({fd, std::move(notifier)});
    }
  }

  // One request is one packet: it is read whole or refused.
  void Serve(int fd) {
    std::string buffer(m_maxRequest + 1, '\0');
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n > 0) {
      int answer = m_refusedCode;
      if (static_cast<std::size_t>(n) <= m_maxRequest) {
        buffer.resize(static_cast<std::size_t>(n));
        answer = m_handler(buffer);
      } else {
        std::fprintf(stderr, "%s: refused a request of %zd bytes\n", ProgramName().c_str(), n);
      }
      const char code = static_cast<char>(answer);
      // A peer that went away meanwhile misses its answer; nothing else to do.
      (void)::send(fd, &code, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
      if (it->fd != fd) continue;
      Drop(*it);
      m_pending.erase(it);
      break;
    }
  }

  // The notifier may be the one whose signal runs now: it is deleted from the loop.
  static void Drop(Pending& pending) {
    pending.notifier->setEnabled(false);
    pending.notifier.release()->deleteLater();
    ::close(pending.fd);
  }

  int m_lockFd;
  std::string m_lockPath;
  int m_listenFd;
  std::string m_socketPath;
  std::size_t m_maxRequest;
  int m_refusedCode;
  InstanceHandler m_handler;
  QSocketNotifier m_listen;
  std::deque<Pending> m_pending;
};

}  // namespace

InstanceClaim ClaimInstance(const std::string& key, std::size_t maxRequestBytes, int refusedCode,
                            InstanceHandler handler) {
  InstanceClaim claim;
  const std::string dir = ChannelDirectory(true, claim.problem);
  if (dir.empty()) return claim;
  const std::string lockPath = dir + "/zentaline-" + key + ".lock";
  const std::string socketPath = dir + "/zentaline-" + key + ".socket";
  sockaddr_un address;
  if (!SocketAddress(socketPath, address)) {
    claim.problem = "the channel's path " + socketPath + " is too long";
    return claim;
  }
  // The claim is the lock on the file that the path names now: a controller that ends
  // removes the file while it holds the lock, so a lock taken on a file that was removed
  // meanwhile is worth nothing and is taken again on the new one.
  int lockFd = -1;
  for (;;) {
    // Close-on-exec: a caption window that held the lock would keep the claim after the
    // controller ended.
    lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) {
      claim.problem = SystemError("cannot open " + lockPath, errno);
      return claim;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(lockFd);
      if (error == EWOULDBLOCK) {
        claim.outcome = InstanceClaim::AnotherRuns;
      } else {
        claim.problem = SystemError("cannot lock " + lockPath, error);
      }
      return claim;
    }
    struct stat locked {
    }, named{};
    if (::fstat(lockFd, &locked) == 0 && ::lstat(lockPath.c_str(), &named) == 0 &&
        locked.st_dev == named.st_dev && locked.st_ino == named.st_ino)
      break;
    ::close(lockFd);
  }
  // Whatever is there now was left by a controller that ended.
  ::unlink(socketPath.c_str());
  const int listenFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd < 0 ||
      ::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(listenFd, 16) != 0) {
    claim.problem = SystemError("cannot listen on " + socketPath, errno);
    if (listenFd >= 0) ::close(listenFd);
    ::unlink(socketPath.c_str());
    ::unlink(lockPath.c_str());
    ::close(lockFd);
    return claim;
  }
  claim.outcome = InstanceClaim::Claimed;
  claim.server = std::make_unique<PosixInstanceServer>(
      lockFd, lockPath, listenFd, socketPath, maxRequestBytes, refusedCode, std::move(handler));
  return claim;
}

InstanceDelivery SendInstanceRequest(const std::string& key, std::string_view request,
                                     bool claimedElsewhere) {
  InstanceDelivery delivery;
  const std::string dir = ChannelDirectory(false, delivery.problem);
  if (dir.empty()) {
    if (delivery.problem.empty()) delivery.outcome = InstanceDelivery::NoServer;
    return delivery;
  }
  const std::string socketPath = dir + "/zentaline-" + key + ".socket";
  sockaddr_un address;
  if (!SocketAddress(socketPath, address)) {
    delivery.problem = "the channel's path " + socketPath + " is too long";
    return delivery;
  }
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    delivery.problem = SystemError("cannot make a socket", errno);
    return delivery;
  }
  const auto give_up = std::chrono::steady_clock::now() + kListenWait;
  while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    const bool absent = error == ENOENT || error == ECONNREFUSED;
    if (absent && claimedElsewhere && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(20ms);
      continue;
    }
    ::close(fd);
    if (absent) {
      delivery.outcome = claimedElsewhere ? InstanceDelivery::NoAnswer : InstanceDelivery::NoServer;
    } else {
      delivery.problem = SystemError("cannot connect to " + socketPath, error);
    }
    return delivery;
  }
  if (PeerUid(fd) != ::geteuid()) {
    ::close(fd);
    delivery.problem = socketPath + " is served by another user";
    return delivery;
  }
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    ::close(fd);
    delivery.outcome = InstanceDelivery::NoAnswer;
    return delivery;
  }
  pollfd waiting{fd, POLLIN, 0};
  char code = 0;
  int ready;
  while ((ready = ::poll(&waiting, 1, kAnswerWaitMs)) < 0 && errno == EINTR) {
  }
  const bool answered = ready == 1 && ::recv(fd, &code, 1, 0) == 1;
  ::close(fd);
  if (!answered) {
    delivery.outcome = InstanceDelivery::NoAnswer;
    return delivery;
  }
  delivery.outcome = InstanceDelivery::Answered;
  delivery.answer = static_cast<unsigned char>(code);
  return delivery;
}

std::string CanonicalSettingsPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  if (error) return std::filesystem::absolute(path, error).lexically_normal().string();
  return canonical.string();
}

}  // namespace zentaline::platform
