#include "window_geometry_x11.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace zentaline::platform {
namespace {

void Configure(const WindowConnectionX11& x, const QRect& target, bool withSize) {
  // Coordinates go as 32-bit two's complement; the server reads them as 16-bit signed.
  std::uint32_t values[] = {static_cast<std::uint32_t>(target.x()),
                            static_cast<std::uint32_t>(target.y()),
                            static_cast<std::uint32_t>(target.width()),
                            static_cast<std::uint32_t>(target.height())};
  std::uint16_t mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
  if (withSize) mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
  xcb_configure_window(x.connection, x.window, mask, values);
  xcb_flush(x.connection);
}

QRect AwaitGeometry(const WindowConnectionX11& x, const QRect& target, const QRect& before) {
  // A window manager answers a request in one or more steps, or not at all: the outcome is
  // the target, or a changed geometry that has held for a while, or whatever stands when
  // the wait ends.
  using Clock = std::chrono::steady_clock;
  constexpr auto kPoll = std::chrono::milliseconds(2);
  constexpr auto kSettled = std::chrono::milliseconds(60);
  constexpr auto kLimit = std::chrono::milliseconds(1000);
  const auto start = Clock::now();
  QRect last = before;
  auto lastChange = start;
  for (;;) {
    const QRect now = ServerGeometry(x);
    const auto at = Clock::now();
    if (now == target) return now;
    if (now != last) {
      last = now;
      lastChange = at;
    } else if (now != before && at - lastChange >= kSettled) {
      return now;
    }
    if (at - start >= kLimit) return now;
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace

QRect ServerGeometry(const WindowConnectionX11& x) {
  QRect rect;
  if (x.connection == nullptr) return rect;
  auto geometryCookie = xcb_get_geometry(x.connection, x.window);
  auto translateCookie = xcb_translate_coordinates(x.connection, x.window, x.root, 0, 0);
  if (auto* geometry = xcb_get_geometry_reply(x.connection, geometryCookie, nullptr)) {
    rect.setSize(QSize(geometry->width, geometry->height));
    std::free(geometry);
  }
  if (auto* translated = xcb_translate_coordinates_reply(x.connection, translateCookie, nullptr)) {
    rect.moveTopLeft(QPoint(translated->dst_x, translated->dst_y));
    std::free(translated);
  }
  return rect;
}

bool Mapped(const WindowConnectionX11& x) {
  bool mapped = false;
  if (x.connection == nullptr) return mapped;
  if (auto* attributes = xcb_get_window_attributes_reply(
          x.connection, xcb_get_window_attributes(x.connection, x.window), nullptr)) {
    mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
  }
  return mapped;
}

QRect RequestGeometry(const WindowConnectionX11& x, const QRect& target) {
  if (x.connection == nullptr) return target;
  const QRect before = ServerGeometry(x);
  if (before == target) return before;
  Configure(x, target, true);
  QRect outcome = AwaitGeometry(x, target, before);
  // A window manager may push a window that grows past a screen edge back inside; a move
  // alone is taken as asked, as a pager's move is, and puts it back where it belongs.
  if (outcome.size() == target.size() && outcome.topLeft() != target.topLeft()) {
    Configure(x, target, false);
    outcome = AwaitGeometry(x, target, outcome);
  }
  return outcome;
}

}  // namespace zentaline::platform
