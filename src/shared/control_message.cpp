#include "control_message.h"

namespace zentaline {

std::uint32_t SettingsFileKey(std::string_view canonicalPath) {
  std::uint32_t hash = 2166136261u;
  for (const char c : canonicalPath) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  // 0 would address every window.
  return hash == kEveryWindowKey ? 1u : hash;
}

}  // namespace zentaline
