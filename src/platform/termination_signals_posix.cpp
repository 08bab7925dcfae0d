#include "termination_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zentaline::platform {
namespace {

int g_pipe[2] = {-1, -1};

// The only work safe in a signal handler: write the signal number into the pipe.
void OnSignal(int signal) {
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t ignored = write(g_pipe[1], &byte, 1);
}

}  // namespace

void RouteTerminationSignals(std::function<void(int)> onSignal) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
    return;  // without the pipe the signals keep their default action (the process ends)

  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [handler = std::move(onSignal)] {
                     unsigned char byte = 0;
                     while (read(g_pipe[0], &byte, 1) == 1) handler(byte);
                   });

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace zentaline::platform
