#pragma once

// The control message on Windows: a registered window message posted to every top-level
// window with the code in wParam and 0 in lParam. Nothing is acknowledged or retried.
//
//   ControlChannel channel;                  // registers the message
//   channel.Broadcast(CTRL_CLOSE);           // controller, test sender
//   window.On(channel.Message(), ...);       // caption window: its own handle only
//
// A caption window acts on the copy posted to its own handle, so one broadcast acts once
// per window: the copy that Wine also posts to each thread's hidden IME window goes to
// that window's procedure, not to ours.
#include <windows.h>

#include <cstdint>

namespace zentaline::platform {

class ControlChannel {
 public:
  // RegisterWindowMessageW of kControlMessageName; throws std::runtime_error on failure.
  ControlChannel();

  UINT Message() const { return m_message; }

  // Posts `code` to all top-level windows; a refused post is ignored.
  void Broadcast(std::int32_t code) const;

  // The code carried by a control message's wParam.
  static std::int32_t Code(WPARAM wParam) { return static_cast<std::int32_t>(wParam); }

 private:
  UINT m_message = 0;
};

}  // namespace zentaline::platform
