#include "instance_channel.h"

#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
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
// Connections taken that have not sent their request yet. At this many, no more are taken
// until one of them is served: later ones wait in the socket's queue, in order, with
// whatever they sent.
constexpr std::size_t kMaxPending = 64;
// A connection that sends nothing for this long is refused, so that silent peers cannot
// hold the channel; the requests queued behind them still get their answers in time.
constexpr auto kPendingLimit = 5s;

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

std::string SocketPath(const std::string& dir, const std::string& key) {
  return dir + "/zentaline-" + key + ".socket";
}

bool SocketPathFits(const std::string& dir, const std::string& key) {
  return SocketPath(dir, key).size() < sizeof(sockaddr_un::sun_path);
}

// `dir` made private (mode 0700) when it is missing; whether it is now a private directory
// of this user. `why` says what is wrong when not.
bool MakePrivateDirectory(const std::string& dir, std::string& why) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    why = SystemError("cannot create " + dir, errno);
    return false;
  }
  if (IsPrivateDirectory(dir)) return true;
  why = dir + " is not a directory of this user with mode 0700";
  return false;
}

// The folder "zentaline" in the user's cache directory ($XDG_CACHE_HOME, else ~/.cache),
// which must be this user's (or root's) and writable by no one else: then no one else can
// have made the folder, nor put another in its place. Empty, with `why`, when there is
// none.
std::string CacheFolder(std::string& why) {
  std::string base;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.cache";
  } else {
    why = "neither $XDG_CACHE_HOME nor $HOME names a folder";
    return {};
  }
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
    why = SystemError("cannot create " + base, errno);
    return {};
  }
  struct stat st {};
  if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      (st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & 022) != 0) {
    why = base + " is not a directory that only this user may change";
    return {};
  }
  const std::string folder = base + "/zentaline";
  return MakePrivateDirectory(folder, why) ? folder : std::string();
}

// The directory of the channel's files for `key`, made when it is missing: the user's
// runtime directory when it is private; else a folder in the user's cache directory; else
// /tmp/zentaline-UID when it is this user's and private (anyone may make that name first,
// so it comes last). Empty, with `problem` set, when there is none to use.
std::string ChannelDirectory(const std::string& key, std::string& problem) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateDirectory(runtime) &&
      SocketPathFits(runtime, key))
    return runtime;
  std::string whyNotCache;
  const std::string cache = CacheFolder(whyNotCache);
  if (!cache.empty()) {
    if (SocketPathFits(cache, key)) return cache;
    whyNotCache = "the path of " + cache + " is too long for a socket";
  }
  const std::string own = "/tmp/zentaline-" + std::to_string(::geteuid());
  std::string whyNotOwn;
  if (MakePrivateDirectory(own, whyNotOwn)) return own;
  problem = "no folder that only this user can have made holds the channel (" + whyNotCache +
            "; " + whyNotOwn + ")";
  return {};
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
    m_expiry.setSingleShot(true);
    QObject::connect(&m_expiry, &QTimer::timeout, [this] { RefuseSilent(); });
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
  using Clock = std::chrono::steady_clock;

  struct Pending {
    int fd;
    Clock::time_point refuseAt;
    std::unique_ptr<QSocketNotifier> notifier;
  };

  // Takes connections in the order they came while fewer than kMaxPending wait. A request
  // that is there already is served at once; the others are served as they arrive.
  void AcceptPending() {
    while (m_pending.size() < kMaxPending) {
      const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      const uid_t peer = PeerUid(fd);
      if (peer != ::geteuid()) {
        std::fprintf(stderr, "%s: refused a request from uid %u, not this user\n",
                     ProgramName().c_str(), static_cast<unsigned>(peer));
        Answer(fd, m_refusedCode);
        ::close(fd);
        continue;
      }
      if (Serve(fd)) {
        ::close(fd);
        continue;
      }
      auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
      QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, fd] {
        if (Serve(fd)) Finish(fd);
      });
      m_pending.push_back({fd, Clock::now() + kPendingLimit, std::move(notifier)});
      if (!m_expiry.isActive()) ArmExpiry();
    }
    // Full: the listening socket's queue holds the rest until a place is free.
    m_listen.setEnabled(false);
  }

  // One request is one packet: it is read whole or refused. False while it has not come.
  bool Serve(int fd) {
    std::string buffer(m_maxRequest + 1, '\0');
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (n > 0) {
      int answer = m_refusedCode;
      if (static_cast<std::size_t>(n) <= m_maxRequest) {
        buffer.resize(static_cast<std::size_t>(n));
        answer = m_handler(buffer);
      } else {
        std::fprintf(stderr, "%s: refused a request of %zd bytes\n", ProgramName().c_str(), n);
      }
      Answer(fd, answer);
    }
    return true;
  }

  // A peer that went away meanwhile misses its answer; nothing else to do.
  static void Answer(int fd, int code) {
    const char byte = static_cast<char>(code);
    (void)::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }

  void Finish(int fd) {
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
      if (it->fd != fd) continue;
      Drop(*it);
      m_pending.erase(it);
      break;
    }
    ResumeAccepting();
  }

  // The connections taken first are the first to pass their limit.
  void RefuseSilent() {
    const Clock::time_point now = Clock::now();
    while (!m_pending.empty() && m_pending.front().refuseAt <= now) {
      std::fprintf(stderr, "%s: refused a connection that sent no request within %lld s\n",
                   ProgramName().c_str(), static_cast<long long>(kPendingLimit.count()));
      Answer(m_pending.front().fd, m_refusedCode);
      Drop(m_pending.front());
      m_pending.pop_front();
    }
    ArmExpiry();
    ResumeAccepting();
  }

  void ArmExpiry() {
    if (m_pending.empty()) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_pending.front().refuseAt -
                                                                   Clock::now());
    m_expiry.start(std::max<std::chrono::milliseconds>(left, std::chrono::milliseconds(0)));
  }

  void ResumeAccepting() {
    if (!m_listen.isEnabled() && m_pending.size() < kMaxPending) m_listen.setEnabled(true);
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
  QTimer m_expiry;
  std::deque<Pending> m_pending;
};

}  // namespace

InstanceClaim ClaimInstance(const std::string& key, std::size_t maxRequestBytes, int refusedCode,
                            InstanceHandler handler) {
  InstanceClaim claim;
  const std::string dir = ChannelDirectory(key, claim.problem);
  if (dir.empty()) return claim;
  const std::string lockPath = dir + "/zentaline-" + key + ".lock";
  const std::string socketPath = SocketPath(dir, key);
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
      ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(listenFd, SOMAXCONN) != 0) {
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
  const std::string dir = ChannelDirectory(key, delivery.problem);
  if (dir.empty()) return delivery;
  const std::string socketPath = SocketPath(dir, key);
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
  // A connect waits while the server's queue is full, but no longer than for an answer.
  const timeval connectWait{kAnswerWaitMs / 1000, 0};
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connectWait, sizeof connectWait);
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
    } else if (error == EAGAIN) {
      delivery.outcome = InstanceDelivery::Busy;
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
  char code = 0;
  bool answered = false;
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(request.size())) {
    pollfd waiting{fd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&waiting, 1, kAnswerWaitMs)) < 0 && errno == EINTR) {
    }
    answered = ready == 1 && ::recv(fd, &code, 1, 0) == 1;
  } else {
    // A server that refused this connection before it sent left its answer behind.
    answered = ::recv(fd, &code, 1, MSG_DONTWAIT) == 1;
  }
  ::close(fd);
  if (!answered) {
    delivery.outcome = InstanceDelivery::NoAnswer;
    return delivery;
  }
  delivery.outcome = InstanceDelivery::Answered;
  delivery.answer = static_cast<unsigned char>(code);
  return delivery;
}

}  // namespace zentaline::platform
