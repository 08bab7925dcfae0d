#include "scroll_engine.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zentaline {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// A window stand-in: its lines have the widths given; it records what the engine asked.
class FakeWindow final : public ScrollHost {
 public:
  FakeWindow(ScrollEngine& engine, std::vector<std::int32_t> widths, std::int32_t height = 20)
      : m_engine(engine), m_widths(std::move(widths)), m_height(height) {}

  void Paint(std::int32_t x, std::int32_t y) override {
    paints.push_back({x, y});
  }
  void LoadMessageText() override {
    calls.push_back("load");
    if (!reloadWidths.empty()) m_widths = reloadWidths;
  }
  void RenderText() override {
    // The renderer must never see an index outside the list.
    const std::size_t index = m_engine.ValidLineIndex(m_widths.size());
    calls.push_back("render " + std::to_string(m_engine.LineIndex));
    m_engine.AcceptRender(m_widths.empty() ? 0 : m_widths[index], m_height, m_engine.FontSize);
  }
  std::size_t LineCount() const override { return m_widths.size(); }

  struct Point {
    std::int32_t x, y;
    bool operator==(const Point&) const = default;
  };
  std::vector<Point> paints;
  std::vector<std::string> calls;
  std::vector<std::int32_t> reloadWidths;

 private:
  ScrollEngine& m_engine;
  std::vector<std::int32_t> m_widths;
  std::int32_t m_height;
};

ScrollEngine Engine(std::int32_t dir, std::int32_t textWidth, std::int32_t textHeight,
                    std::int32_t movePix = 1) {
  ScrollEngine engine;
  engine.ScrollDir = dir;
  engine.MovePix = movePix;
  engine.AcceptRender(textWidth, textHeight, 12);
  return engine;
}

TEST(scroll_engine, places_the_image_outside_the_side_it_enters_from) {
  struct Case {
    std::int32_t dir, x, y;
  } cases[] = {
      {0, 300, 0}, {1, -100, 0}, {2, 0, -48}, {3, 0, 50},
      {7, 5, 6},   // no entry in the table: left as it was
      {-1, 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    ScrollEngine engine = Engine(c.dir, 100, 48);
    engine.PosX = 5;
    engine.PosY = 6;
    engine.PlaceInitially(300, 50);
    EXPECT_EQ(engine.PosX, c.x);
    EXPECT_EQ(engine.PosY, c.y);
  }
}

// Client 300 x 50, text 100 x 48, font size 12, one pixel per tick: each row starts one
// step before the edge and checks that the step across it (and only that one) wraps.
TEST(scroll_engine, wraps_exactly_past_each_edge) {
  struct Case {
    const char* why;
    std::int32_t dir, start, beforeWrap, afterWrap;
  } cases[] = {
      {"left: wraps when -112 becomes -113 (edge plus the font size)", 0, -111, -112, 300},
      {"right: wraps when 300 becomes 301", 1, 299, 300, -100},
      {"down: wraps when 50 becomes 51", 2, 49, 50, -48},
      {"up: wraps when -48 becomes -49", 3, -47, -48, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScrollEngine engine = Engine(c.dir, 100, 48);
    FakeWindow window(engine, {100, 100}, 48);
    std::int32_t& pos = c.dir < 2 ? engine.PosX : engine.PosY;
    pos = c.start;
    engine.Step(300, 50, window);
    EXPECT_EQ(pos, c.beforeWrap);
    EXPECT_TRUE(window.calls.empty());
    engine.Step(300, 50, window);
    EXPECT_EQ(pos, c.afterWrap);
    EXPECT_EQ(window.calls.size(), 1u);
    // Each step paints where the image stood before it moved.
    ASSERT_EQ(window.paints.size(), 2u);
    EXPECT_EQ(c.dir < 2 ? window.paints[1].x : window.paints[1].y, c.beforeWrap);
  }
}

TEST(scroll_engine, right_wrap_uses_the_width_of_the_line_that_left) {
  ScrollEngine engine = Engine(1, 100, 20);
  FakeWindow window(engine, {100, 250});
  engine.PosX = 300;
  engine.Step(300, 50, window);
  EXPECT_EQ(engine.PosX, -100);
  EXPECT_EQ(engine.TextWidth, 250);
}

TEST(scroll_engine, changes_line_after_its_passes) {
  // Every step wraps (the image jumps far beyond the left edge).
  ScrollEngine engine = Engine(0, 100, 20, 1000);
  engine.LineChgCount = 3;
  FakeWindow window(engine, {100, 120});
  std::vector<std::int32_t> shown;
  for (int i = 0; i < 9; ++i) {
    engine.Step(300, 50, window);
    shown.push_back(engine.LineIndex);
  }
  EXPECT_EQ(shown, (std::vector<std::int32_t>{0, 0, 1, 1, 1, 0, 0, 0, 1}));
  EXPECT_EQ(window.calls, (std::vector<std::string>{"render 1", "render 0", "render 1"}));
  EXPECT_EQ(engine.PassCount, 0);
}

TEST(scroll_engine, pending_reload_waits_for_the_end_of_the_list) {
  ScrollEngine engine = Engine(1, 100, 20, 1000);
  FakeWindow window(engine, {10, 20, 30, 40, 50});
  window.reloadWidths = {60, 70};
  engine.LineIndex = 1;  // line 2 of 5 is showing
  engine.ReloadPending = true;
  for (int i = 0; i < 5; ++i) engine.Step(300, 50, window);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"render 2", "render 3", "render 4", "load",
                                                    "render 0", "render 1"}));
  EXPECT_FALSE(engine.ReloadPending);
  // The shorter list after the reload wraps at its own end.
  engine.Step(300, 50, window);
  EXPECT_EQ(engine.LineIndex, 0);
}

// Another text source comes in at the end of the pass on the screen, however many lines
// or passes the old text had left; a reload of the same source still waits for the end of
// the list.
TEST(scroll_engine, a_new_source_comes_in_at_the_end_of_the_pass) {
  struct Case {
    const char* why;
    std::int32_t dir;
    std::int32_t lineChgCount;
    std::int32_t lineIndex;
    bool sourceChanged;
    bool reload;
    std::vector<std::string> calls;  // of three steps, each of which ends a pass
  } cases[] = {
      {"line 2 of 5: the next pass shows the new source's first line", 0, 1, 1, true, false,
       {"load", "render 0", "render 1", "render 0"}},
      {"moving right, the same", 1, 1, 1, true, false, {"load", "render 0", "render 1", "render 0"}},
      {"the last line: the same", 0, 1, 4, true, false, {"load", "render 0", "render 1", "render 0"}},
      {"passes left on this line do not hold it back; the new line makes all its own", 0, 3, 1,
       true, false, {"load", "render 0"}},
      {"with a reload asked too: one load", 0, 1, 1, true, true,
       {"load", "render 0", "render 1", "render 0"}},
      {"a reload alone waits for the end of the list", 0, 1, 1, false, true,
       {"render 2", "render 3", "render 4"}},
      {"a block: at the end of its pass", 2, 1, 0, true, false,
       {"load", "render 0", "render 0", "render 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Every step wraps (the image jumps far beyond the edge).
    ScrollEngine engine = Engine(c.dir, 100, 48, 1000);
    engine.LineChgCount = c.lineChgCount;
    engine.LineIndex = c.lineIndex;
    engine.SourceChangePending = c.sourceChanged;
    engine.ReloadPending = c.reload;
    FakeWindow window(engine, {10, 20, 30, 40, 50});
    window.reloadWidths = {60, 70};
    for (int i = 0; i < 3; ++i) engine.Step(300, 50, window);
    EXPECT_EQ(window.calls, c.calls);
    EXPECT_FALSE(engine.SourceChangePending);
    EXPECT_EQ(engine.ReloadPending, c.reload && !c.sourceChanged);
  }
}

TEST(scroll_engine, vertical_block_restart_reloads_when_pending) {
  for (const std::int32_t dir : {2, 3}) {
    SCOPED_TRACE(dir);
    ScrollEngine engine = Engine(dir, 100, 48, 1000);
    FakeWindow window(engine, {100});
    engine.Step(300, 50, window);
    engine.ReloadPending = true;
    engine.Step(300, 50, window);
    engine.Step(300, 50, window);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"render 0", "load", "render 0", "render 0"}));
    EXPECT_EQ(engine.LineIndex, 0);
  }
}

TEST(scroll_engine, odd_directions_and_speeds) {
  struct Case {
    const char* why;
    std::int32_t dir, movePix, steps, endX;
  } cases[] = {
      {"direction 7 paints in place for ever", 7, 1, 1000, 0},
      {"a negative direction does not move either", -1, 5, 1000, 0},
      {"movepix 0 never wraps", 0, 0, 1000, 0},
      {"movepix -1 leaves to the right and never comes back", 0, -1, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScrollEngine engine = Engine(c.dir, 100, 48, c.movePix);
    FakeWindow window(engine, {100});
    for (int i = 0; i < c.steps; ++i) engine.Step(300, 50, window);
    EXPECT_EQ(engine.PosX, c.endX);
    EXPECT_EQ(engine.PosY, 0);
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(window.paints.size(), static_cast<std::size_t>(c.steps));
  }
}

TEST(scroll_engine, extreme_speeds_saturate_instead_of_overflowing) {
  struct Case {
    const char* why;
    std::int32_t dir, start, movePix;
    bool wraps;
    std::int32_t end;
  } cases[] = {
      {"left at full speed wraps", 0, 300, kMax, true, 300},
      {"left at the most negative speed stops at the right end", 0, 300, kMin, false, kMax},
      {"left at the 32-bit minimum and further", 0, kMin, 1, true, 300},
      {"right at full speed wraps", 1, -100, kMax, true, -100},
      {"right backwards stops at the left end", 1, -100, kMin, false, kMin},
      {"down at full speed from the top end", 2, kMax, kMax, true, -48},
      {"up backwards stops at the bottom end", 3, 50, kMin, false, kMax},
      {"movepix 5000 in a 300-wide window", 0, 300, 5000, true, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScrollEngine engine = Engine(c.dir, 100, 48, c.movePix);
    FakeWindow window(engine, {100});
    std::int32_t& pos = c.dir < 2 ? engine.PosX : engine.PosY;
    pos = c.start;
    engine.Step(300, 50, window);
    EXPECT_EQ(!window.calls.empty(), c.wraps);
    EXPECT_EQ(pos, c.end);
  }
}

TEST(scroll_engine, an_empty_list_stays_at_line_zero) {
  ScrollEngine engine = Engine(0, 0, 20, 1000);
  FakeWindow window(engine, {});
  engine.LineIndex = 3;  // left over from a longer list
  EXPECT_EQ(engine.ValidLineIndex(0), 0u);
  engine.Step(300, 50, window);
  engine.Step(300, 50, window);
  EXPECT_EQ(engine.LineIndex, 0);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"render 0", "render 0"}));
}

}  // namespace
}  // namespace zentaline
