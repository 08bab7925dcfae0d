#include "control_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace zentaline {
namespace {

// The key is what peers of every build compute for a path: FNV-1a of 32 bits, whose
// published values pin it down.
TEST(control_message, the_settings_key_is_fnv1a_of_the_path) {
  struct Case {
    std::string_view path;
    std::uint32_t key;
  };
  const Case cases[] = {
      {"", 0x811c9dc5u},
      {"a", 0xe40c292cu},
      {"foobar", 0xbf9cf968u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SettingsFileKey(c.path), c.key);
  }
  EXPECT_NE(SettingsFileKey("/home/u/.config/zentaline/zentaline.ini"),
            SettingsFileKey("/home/u/other/zentaline.ini"));
}

// A window acts on its own file's codes and on bare ones, as peers without keys send them.
TEST(control_message, a_code_is_for_the_windows_of_its_key_or_for_all_without_one) {
  struct Case {
    std::uint32_t sent;
    std::uint32_t own;
    bool meant;
  };
  const Case cases[] = {
      {kEveryWindowKey, 0x12345678u, true},
      {0x12345678u, 0x12345678u, true},
      {0x87654321u, 0x12345678u, false},
      {0xffffffffu, 0x12345678u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.sent << " to " << c.own);
    EXPECT_EQ(ControlCodeMeantFor(c.sent, c.own), c.meant);
  }
}

}  // namespace
}  // namespace zentaline
