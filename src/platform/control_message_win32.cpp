#include "control_message_win32.h"

#include <stdexcept>
#include <string>


namespace zentaline::platform {
namespace {

std::wstring WideName() {
  // The name is ASCII: each byte is its own character.
  const std::string_view name = kControlMessageName;
  return std::wstring(name.begin(), name.end());
}

}  // namespace

ControlChannel::ControlChannel() : m_message(RegisterWindowMessageW(WideName().c_str())) {
  if (m_message == 0)
    throw std::runtime_error("RegisterWindowMessageW failed (error " +
                             std::to_string(GetLastError()) + ")");
}

void ControlChannel::Broadcast(KeyedCode message) const {
  // Posting to all windows never blocks; a window whose queue is full misses it.
  PostMessageW(HWND_BROADCAST, m_message, static_cast<WPARAM>(static_cast<std::uint32_t>(message.code)),
               static_cast<LPARAM>(message.key));
}

}  // namespace zentaline::platform
