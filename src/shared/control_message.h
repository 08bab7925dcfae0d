#pragma once

#include <cstdint>
#include <string_view>

// The one control message by which the controller steers every caption window.
// It is broadcast to all clients of the display; each caption window re-reads only its
// own section. Codes other than these three are ignored by the receivers.
//
// A code may carry the key of the settings file whose windows it is meant for, so that
// the controllers of two settings files on one desktop steer only their own windows. A
// window acts on a code with its own file's key or with none (0), as peers that send a
// bare code do.
namespace zentaline {

inline constexpr char kControlMessageName[] = "__marquee_window_control_message__";

enum ControlCode : std::int32_t {
  CTRL_RELOAD_LOOK = 0,  // re-read stay-on-top, colours, transparency, font; re-render
  CTRL_CLOSE = 1,        // close the caption window
  CTRL_RELOAD_ALL = 2,   // re-read scroll, pacing and geometry settings as well as the look
};

// The key a code carries when it is meant for every window.
inline constexpr std::uint32_t kEveryWindowKey = 0;

// One control message as it travels: the code and the key of the settings file it is
// meant for.
struct KeyedCode {
  std::int32_t code = 0;
  std::uint32_t key = kEveryWindowKey;
};

// The key of the settings file at `canonicalPath` (see platform::CanonicalSettingsPath):
// FNV-1a over its bytes, never kEveryWindowKey.
std::uint32_t SettingsFileKey(std::string_view canonicalPath);

// Whether a window of the file with key `own` acts on a code that carries `sent`.
constexpr bool ControlCodeMeantFor(std::uint32_t sent, std::uint32_t own) {
  return sent == kEveryWindowKey || sent == own;
}

}  // namespace zentaline
