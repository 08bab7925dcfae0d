#pragma once

#include <cstdint>

// The one control message by which the controller steers every caption window.
// It is broadcast to all clients of the display; each caption window re-reads only its
// own section. Codes other than these three are ignored by the receivers.
namespace zentaline {

inline constexpr char kControlMessageName[] = "__marquee_window_control_message__";

enum ControlCode : std::int32_t {
  CTRL_RELOAD_LOOK = 0,  // re-read stay-on-top, colours, transparency, font; re-render
  CTRL_CLOSE = 1,        // close the caption window
  CTRL_RELOAD_ALL = 2,   // re-read scroll, pacing and geometry settings as well as the look
};

}  // namespace zentaline
