#pragma once

#include <functional>

namespace zentaline::platform {

// Delivers SIGTERM, SIGINT and SIGHUP to `onSignal` on the Qt event loop's thread, so that
// they can be taken as a close request or an exit like any other user action. Call once,
// after the application object exists.
void RouteTerminationSignals(std::function<void(int signal)> onSignal);

}  // namespace zentaline::platform
