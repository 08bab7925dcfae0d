#pragma once

// The control message on Windows: a registered window message posted to every top-level
// window with the code in wParam and in lParam the key of the settings file it is meant
// for, 0 for every window (see control_message.h). Nothing is acknowledged or retried.
//
//   ControlChannel channel;                  // registers the message
//   channel.Broadcast({CTRL_CLOSE, key});    // controller, test sender
//   window.On(channel.Message(), ...);       // caption window: its own handle only
//
// A caption window acts on the copy posted to its own handle, so one broadcast acts once
// per window: the copy that Wine also posts to each thread's hidden IME window goes to
// that window's procedure, not to ours.
#include <windows.h>

#include <cstdint>

#include "control_message.h"

namespace zentaline::platform {

class ControlChannel {
 public:
  // RegisterWindowMessageW of kControlMessageName; throws std::runtime_error on failure.
  ControlChannel();

  UINT Message() const { return m_message; }

  // Posts the code with its key to all top-level windows; a refused post is ignored.
  void Broadcast(KeyedCode message) const;

  // The code and key a control message carries.
  static KeyedCode Received(WPARAM wParam, LPARAM lParam) {
    return {static_cast<std::int32_t>(wParam), static_cast<std::uint32_t>(lParam)};
  }

 private:
  UINT m_message = 0;
};

}  // namespace zentaline::platform
