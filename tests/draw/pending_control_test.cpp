#include "pending_control.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace zentaline {
namespace {

// Each row: the codes that come before the window acts, which of them ask for an action to
// be arranged, and the one action they come to.
TEST(pending_control, codes_merge_into_the_action_that_covers_them) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    std::vector<bool> arrange;
    std::optional<std::int32_t> action;
  };
  const Case cases[] = {
      {"nothing came", {}, {}, std::nullopt},
      {"one look", {0}, {true}, 0},
      {"a full reload covers looks before and after it", {0, 2, 0}, {true, false, false}, 2},
      {"many full reloads are one", {2, 2, 2, 2}, {true, false, false, false}, 2},
      {"a close overtakes reloads", {2, 0, 1}, {true, false, false}, 1},
      {"and stays after later reloads", {1, 2, 0}, {true, false, false}, 1},
      // An unknown code asks for nothing, alone or among others.
      {"unknown alone", {3, -1}, {false, false}, std::nullopt},
      {"unknown first, then a look", {7, 0}, {false, true}, 0},
      {"unknown after a look", {0, 7}, {true, false}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PendingControl pending;
    std::vector<bool> arrange;
    for (const std::int32_t code : c.codes) arrange.push_back(pending.Add(code));
    EXPECT_EQ(arrange, c.arrange);
    EXPECT_EQ(pending.Pending(), c.action.has_value());
    EXPECT_EQ(pending.Take(), c.action);
    // Taken: the next code starts anew.
    EXPECT_FALSE(pending.Pending());
    EXPECT_EQ(pending.Take(), std::nullopt);
    EXPECT_TRUE(pending.Add(0));
    EXPECT_EQ(pending.Take(), 0);
  }
}

}  // namespace
}  // namespace zentaline
