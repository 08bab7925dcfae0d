#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The channel between a controller and later starts of the program for the same settings
// file on the same desktop. One process claims a key (InstanceKey); while it runs, others
// find it and hand it a short request, and get back a small answer code. Only processes of
// the same user reach it, and the server checks each peer before reading a byte:
//
//   Linux: a SOCK_SEQPACKET socket `zentaline-KEY.socket` beside a lock file
//   `zentaline-KEY.lock` in $XDG_RUNTIME_DIR; when that is unset or not the user's own
//   mode 0700 directory, in the folder `zentaline` of the user's cache directory
//   ($XDG_CACHE_HOME or ~/.cache, which no one else may write), made 0700; only when there
//   is no such folder, in /tmp/zentaline-UID, made 0700. Each is checked for owner and
//   mode; where none passes, the channel is unavailable and says why. The claim is an flock on the lock file, which the system drops when its holder
//   ends, so a socket left by a controller that died is taken over. The peer's uid comes
//   from SO_PEERCRED. Requests are answered in the order their connections came, however
//   many come at once; a connection that sends nothing for a few seconds is refused.
//   Windows: a mutex `Local\Zentaline-KEY` in the session's namespace and a message-only
//   window of class "ZentalineInstance" titled "Zentaline KEY"; a request is WM_COPYDATA
//   whose sender window belongs to a process of the same user and session.
//
// The channel carries bytes: what they mean is the caller's business (instance_request.h).
namespace zentaline::platform {

// Handles one request from a checked peer, on the UI thread; returns the answer code
// (1 to 127).
using InstanceHandler = std::function<int(std::string_view request)>;

// The claimed key: its server answers requests from the UI thread's event loop (Qt's, or
// the Win32 message loop) until it is destroyed.
class InstanceServer {
 public:
  virtual ~InstanceServer() = default;
};

struct InstanceClaim {
  enum Outcome { Claimed, AnotherRuns, Unavailable };
  Outcome outcome = Unavailable;
  std::unique_ptr<InstanceServer> server;  // Claimed
  std::string problem;                     // Unavailable: why, one line
};

// Claims `key` for this process. Longest requests taken: `maxRequestBytes`; longer ones
// are answered with `refusedCode` unread. Needs the application object (Qt) or a thread
// with a message loop (Win32) for serving.
InstanceClaim ClaimInstance(const std::string& key, std::size_t maxRequestBytes, int refusedCode,
                            InstanceHandler handler);

struct InstanceDelivery {
  // Busy: the server has more requests waiting than its queue holds; this one was not sent.
  enum Outcome { Answered, NoServer, NoAnswer, Busy, Unavailable };
  Outcome outcome = Unavailable;
  int answer = 0;       // Answered
  std::string problem;  // Unavailable: why, one line
};

// Sends `request` to the server of `key` and waits a bounded time for its answer.
// `claimedElsewhere`: the key is known to be claimed (ClaimInstance said AnotherRuns), so
// a server that is not listening yet is waited for a moment instead of being absent.
InstanceDelivery SendInstanceRequest(const std::string& key, std::string_view request,
                                     bool claimedElsewhere);

}  // namespace zentaline::platform
