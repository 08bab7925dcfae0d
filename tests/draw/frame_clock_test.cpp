#include "frame_clock.h"

#include "frame_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zentaline {
namespace {

constexpr std::int32_t kClientWidth = 300;
constexpr std::int32_t kClientHeight = 50;
constexpr std::int64_t kMs = 1'000'000;
// A 60 Hz display: frames 16.667 ms apart.
constexpr std::int64_t kFrameNs = 16'666'667;
// A minute of frames: every case passes both lines several times.
constexpr int kFrames = 3600;

// A window of two lines of different widths; it records the position each step paints at,
// and the reloads and renders with the line index and the number of the step they came in.
class Recording final : public ScrollHost {
 public:
  explicit Recording(ScrollEngine& engine) : m_engine(engine) {}
  void Paint(std::int32_t x, std::int32_t y) override { paints.push_back({x, y}); }
  void LoadMessageText() override { events.push_back(Step() + "load"); }
  void RenderText() override {
    events.push_back(Step() + "render " + std::to_string(m_engine.LineIndex));
    const std::int32_t widths[] = {100, 160};
    m_engine.AcceptRender(widths[m_engine.ValidLineIndex(2)], 20, 12);
  }
  std::size_t LineCount() const override { return 2; }

  std::vector<FrameClock::Position> paints;
  std::vector<std::string> events;
  std::function<std::int64_t()> step;

 private:
  std::string Step() const { return step ? std::to_string(step()) + ": " : std::string(); }

  ScrollEngine& m_engine;
};

ScrollEngine Engine(std::int32_t dir, std::int32_t movePix, std::int32_t lineChgCount) {
  ScrollEngine engine;
  engine.ScrollDir = dir;
  engine.MovePix = movePix;
  engine.LineChgCount = lineChgCount;
  engine.AcceptRender(100, 20, 12);
  engine.PlaceInitially(kClientWidth, kClientHeight);
  return engine;
}

FrameClock::ClientSize Client() { return {kClientWidth, kClientHeight}; }

// Classic and smooth driven with the same settings: smooth runs exactly classic's steps
// (paints, wraps, line changes and the reload at the list's end at the same step numbers
// and positions), presents the last step's position or one part-way to the next plain
// step, and its per-frame motion away from wraps takes two neighbouring values at most.
TEST(frame_clock, runs_the_steps_of_one_tick_each_and_presents_smooth_motion) {
  struct Case {
    std::int32_t dir, movePix, drawInterval, lineChgCount;
  } cases[] = {
      {0, 1, 1, 1}, {0, 2, 8, 1}, {0, 3, 30, 3}, {0, 1, 8, 2},
      {1, 1, 1, 3}, {1, 2, 30, 1}, {1, 5, 8, 1},
      {2, 1, 8, 1}, {2, 2, 1, 1}, {2, 3, 30, 1},
      {3, 1, 1, 1}, {3, 2, 8, 1}, {3, 4, 30, 1},
      // No movement: steps still run and wrap nothing; nothing is presented twice.
      {0, 0, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("dir " + std::to_string(c.dir) + " movepix " + std::to_string(c.movePix) +
                 " drawinterval " + std::to_string(c.drawInterval) + " linechgcount " +
                 std::to_string(c.lineChgCount));
    ScrollEngine smoothEngine = Engine(c.dir, c.movePix, c.lineChgCount);
    Recording smooth(smoothEngine);
    FrameClock clock;
    smooth.step = [&clock] { return clock.StepsRun(); };
    std::vector<std::optional<FrameClock::Position>> presented;
    std::vector<std::int64_t> stepsAtFrame;
    // Where the engine stands after each frame.
    std::vector<FrameClock::Position> standing;
    std::int64_t reloadAfter = -1;
    const std::int64_t start = 5'000 * kMs;
    for (int frame = 0; frame < kFrames; ++frame) {
      // The change timer asks for a reload between two frames.
      if (frame == 40) {
        smoothEngine.ReloadPending = true;
        reloadAfter = clock.StepsRun();
      }
      presented.push_back(
          clock.Frame(start + frame * kFrameNs, c.drawInterval, Client, smoothEngine, smooth));
      stepsAtFrame.push_back(clock.StepsRun());
      standing.push_back({smoothEngine.PosX, smoothEngine.PosY});
    }
    const std::int64_t steps = clock.StepsRun();
    // One step per drawinterval, the first at the first frame.
    EXPECT_EQ(steps, (kFrames - 1) * kFrameNs / (c.drawInterval * kMs) + 1);

    ScrollEngine classicEngine = Engine(c.dir, c.movePix, c.lineChgCount);
    Recording classic(classicEngine);
    std::int64_t classicSteps = 0;
    classic.step = [&classicSteps] { return classicSteps; };
    std::vector<std::size_t> eventsAfterStep;
    std::vector<FrameClock::Position> standingAfterStep{{classicEngine.PosX, classicEngine.PosY}};
    while (classicSteps < steps + 2) {
      if (classicSteps == reloadAfter) classicEngine.ReloadPending = true;
      ++classicSteps;
      classicEngine.Step(kClientWidth, kClientHeight, classic);
      eventsAfterStep.push_back(classic.events.size());
      standingAfterStep.push_back({classicEngine.PosX, classicEngine.PosY});
    }
    const std::vector<FrameClock::Position>& paintOfStep = classic.paints;
    ASSERT_EQ(smooth.events.size(), eventsAfterStep[steps - 1]);
    EXPECT_TRUE(std::equal(smooth.events.begin(), smooth.events.end(), classic.events.begin()));
    if (c.movePix != 0) {
      EXPECT_TRUE(std::any_of(classic.events.begin(), classic.events.end(),
                              [](const std::string& e) { return e.ends_with("load"); }));
    }
    for (std::size_t frame = 0; frame < standing.size(); ++frame)
      ASSERT_EQ(standing[frame], standingAfterStep[stepsAtFrame[frame]]) << "frame " << frame;

    // Whether step i + 1 moved the image by one plain step from where step i painted it.
    const auto plainAfter = [&](std::int64_t i) {
      const std::int64_t dx = std::int64_t{paintOfStep[i + 1].x} - paintOfStep[i].x;
      const std::int64_t dy = std::int64_t{paintOfStep[i + 1].y} - paintOfStep[i].y;
      return (dx == 0 || dy == 0) && std::llabs(dx + dy) == std::abs(c.movePix);
    };
    std::set<std::int64_t> moves;
    std::optional<FrameClock::Position> last;
    for (std::size_t frame = 0; frame < presented.size(); ++frame) {
      const std::int64_t done = stepsAtFrame[frame];
      const FrameClock::Position from = paintOfStep[done - 1];
      const FrameClock::Position to = paintOfStep[done];
      const std::int64_t dx = std::int64_t{to.x} - from.x;
      const std::int64_t dy = std::int64_t{to.y} - from.y;
      const bool plain = plainAfter(done - 1);
      if (!presented[frame]) {
        // Nothing new to show: the window shows the last position presented.
        ASSERT_TRUE(last.has_value());
        continue;
      }
      const FrameClock::Position shown = *presented[frame];
      if (!plain || std::abs(c.movePix) < 2) {
        EXPECT_EQ(shown, from) << "frame " << frame;
      } else {
        // On the way from the last step's position toward the next one, not reaching it.
        const std::int64_t along = std::llabs(std::int64_t{shown.x} - from.x) +
                                   std::llabs(std::int64_t{shown.y} - from.y);
        EXPECT_LT(along, std::abs(c.movePix)) << "frame " << frame;
        EXPECT_TRUE((shown.x - from.x) * dx >= 0 && (shown.y - from.y) * dy >= 0)
            << "frame " << frame;
      }
      // Away from wraps, the motion from one frame to the next.
      if (last && presented[frame - 1]) {
        bool wrapNear = false;
        for (std::int64_t i = stepsAtFrame[frame - 1] - 1; i <= done; ++i)
          wrapNear = wrapNear || !plainAfter(i);
        const std::int64_t move =
            std::llabs(std::int64_t{shown.x} - last->x) + std::llabs(std::int64_t{shown.y} - last->y);
        if (!wrapNear) moves.insert(move);
      }
      EXPECT_NE(last, presented[frame]) << "the same position presented again, frame " << frame;
      last = shown;
    }
    if (c.movePix != 0) {
      ASSERT_FALSE(moves.empty());
      EXPECT_LE(*moves.rbegin() - *moves.begin(), 1);
    }
  }
}

TEST(frame_clock, restarts_its_time_base_instead_of_catching_up) {
  struct Case {
    const char* name;
    std::int64_t secondFrame;  // the first frame is at 1000 ms
    bool skip;                 // the first frame was not drawn
    bool restart;
    std::int32_t secondInterval;
    std::int64_t stepsAtSecond;
  } cases[] = {
      {"a frame 50 ms on catches up", 1'050 * kMs, false, false, 1, 51},
      {"a gap of 500 ms runs one step", 1'500 * kMs, false, false, 1, 2},
      {"time going back runs one step", 900 * kMs, false, false, 1, 2},
      {"after a frame not drawn", 1'050 * kMs, true, false, 1, 1},
      {"after a restart", 1'050 * kMs, false, true, 1, 2},
      {"a new interval", 1'050 * kMs, false, false, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollEngine engine = Engine(0, 1, 1);
    Recording host(engine);
    FrameClock clock;
    if (c.skip) {
      clock.Skip();
    } else {
      clock.Frame(1'000 * kMs, 1, Client, engine, host);
    }
    if (c.restart) clock.Restart();
    clock.Frame(c.secondFrame, c.secondInterval, Client, engine, host);
    EXPECT_EQ(clock.StepsRun(), c.stepsAtSecond);
  }
}

TEST(frame_clock, presents_a_position_once_unless_invalidated) {
  ScrollEngine engine = Engine(0, 1, 1);
  Recording host(engine);
  FrameClock clock;
  // drawinterval 100: one step at the first frame, none for the next five.
  EXPECT_EQ(clock.Frame(0, 100, Client, engine, host), (FrameClock::Position{300, 0}));
  EXPECT_EQ(clock.Frame(kFrameNs, 100, Client, engine, host), std::nullopt);
  clock.Invalidate();
  EXPECT_EQ(clock.Frame(2 * kFrameNs, 100, Client, engine, host), (FrameClock::Position{300, 0}));
  // A new client size shows again too.
  EXPECT_EQ(clock.Frame(3 * kFrameNs, 100, [] { return FrameClock::ClientSize{200, 50}; }, engine,
                        host),
            (FrameClock::Position{300, 0}));
  EXPECT_EQ(clock.Frame(7 * kFrameNs, 100, [] { return FrameClock::ClientSize{200, 50}; }, engine,
                        host),
            (FrameClock::Position{299, 0}));
}

// A compositor's frames reach a watcher on the UI thread directly; once the watch ends
// (also from inside the watcher), they wake the thread that waits for them again.
TEST(notified_frame_source, hands_frames_to_its_watcher_until_the_watch_ends) {
  NotifiedFrameSource frames;
  std::vector<std::int64_t> watched;
  ASSERT_TRUE(frames.Watch([&](std::int64_t time) {
    watched.push_back(time);
    if (time == 2) frames.Unwatch();
  }));
  frames.FrameArrived(1);
  frames.FrameArrived(2);
  frames.FrameArrived(3);
  EXPECT_EQ(watched, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(frames.WaitForFrame(), 3);

  std::int64_t waited = 0;
  std::thread waiter([&] { waited = frames.WaitForFrame(); });
  frames.FrameArrived(4);
  waiter.join();
  EXPECT_EQ(waited, 4);
  EXPECT_EQ(watched.size(), 2u);
}

}  // namespace
}  // namespace zentaline
