#pragma once

#include <QRect>

#include <cstdint>
#include <vector>

#include <xcb/xcb.h>

#include "window_connection_x11.h"

namespace zentaline::platform {

// The RandR 1.5 monitors of the caption window's screen, and whether an X event tells of a
// change of them. Without RandR 1.5 there are no monitors and no rule applies to them.
class MonitorsX11 {
 public:
  // Asks for RandR's notifications of screen, CRTC and output changes on the root window.
  explicit MonitorsX11(const WindowConnectionX11& x);

  // The active monitors as the server lists them now (one round trip), in its order.
  std::vector<QRect> Read() const;
  // Whether `event` is one of RandR's notifications of a change of the screen's layout.
  bool IsChange(const xcb_generic_event_t* event) const;

 private:
  const WindowConnectionX11& m_x;
  bool m_available = false;
  std::uint8_t m_firstEvent = 0;
};

}  // namespace zentaline::platform
