#include "x_display.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string_view>

namespace zentaline::platform {

std::string XDisplayProblem() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0')
    return "no X display could be opened: DISPLAY is not set";
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool failed = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  if (failed) return "no X display could be opened: DISPLAY is \"" + std::string(display) + "\"";
  return {};
}

bool UsesXcbPlatform() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr || platform[0] == '\0') return true;
  const std::string_view name(platform);
  return name == "xcb" || name.starts_with("xcb:");
}

xcb_connection_t* ApplicationConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

}  // namespace zentaline::platform
