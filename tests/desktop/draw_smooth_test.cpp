// A smooth caption window (smooth=1) as a user sees it: the text moves at the speed its
// settings ask, the control codes act during the motion, transparency holds with and
// without a compositor, and a close while the window waits for a display frame ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "draw_fixture.h"

namespace zentaline::test {
namespace {

using Clock = std::chrono::steady_clock;

// The left edge of the text in a screenshot, with the time the screen showed it: the
// middle of the grab, give or take half its length.
struct Sample {
  int left = 0;
  double time = 0;      // seconds
  double leeway = 0;    // seconds either side
};

std::optional<Sample> TakeSample(DrawTest& test) {
  const Clock::time_point before = Clock::now();
  const QImage shot = test.Shot();
  const Clock::time_point after = Clock::now();
  const std::optional<QRect> box = BoundingBox(shot, kText);
  // Only a text wholly inside: its left edge is where the image stands.
  if (!box || box->left() <= 0 || box->right() >= shot.width() - 1) return std::nullopt;
  const double start = std::chrono::duration<double>(before.time_since_epoch()).count();
  const double end = std::chrono::duration<double>(after.time_since_epoch()).count();
  return Sample{box->left(), (start + end) / 2, (end - start) / 2};
}

// The text covers movepix / drawinterval pixels per millisecond of real time, as far as
// two screenshots tell: the distance between them differs from the asked speed times the
// time between them by no more than the screenshots' own length, two display frames
// (the one shown may be a frame old) and a step of part-way rounding allow. (A classic
// window at drawinterval 1 falls some 10 % short and fails.)
TEST_F(DrawTest, smooth_text_moves_at_the_speed_its_settings_ask) {
  struct Case {
    int movePix;
    int drawInterval;
  } cases[] = {{1, 1}, {3, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE("movepix " + std::to_string(c.movePix) + " drawinterval " +
                 std::to_string(c.drawInterval));
    Start("fixedtext=Zentaline\nfontsize=18\nleft=0\ntop=60\nwidth=1250\nsmooth=1\nmovepix=" +
          std::to_string(c.movePix) + "\ndrawinterval=" + std::to_string(c.drawInterval) + "\n");
    const double speed = 1000.0 * c.movePix / c.drawInterval;  // pixels per second
    // Two screenshots 900 pixels apart or more, the text wholly inside in both; a pass that
    // ended in between (the window too slow to grab) is tried again. A busy machine may
    // show a frame late now and then, so of three measures one must hold: a wrong speed
    // fails all of them.
    std::string measured;
    bool held = false;
    for (int measure = 0; measure < 3 && !held; ++measure) {
      std::optional<Sample> first, second;
      for (int attempt = 0; attempt < 10 && !second; ++attempt) {
        ASSERT_TRUE(WaitUntil([&] {
          first = TakeSample(*this);
          return first && first->left > 1100;
        }, 30s));
        ASSERT_TRUE(WaitUntil([&] {
          second = TakeSample(*this);
          return !second || second->left < first->left - 900;
        }, 30s));
      }
      ASSERT_TRUE(second.has_value());
      const double moved = first->left - second->left;
      const double seconds = second->time - first->time;
      const double frames = 2 * 16.7e-3;
      const double allowed = speed * (first->leeway + second->leeway + frames) + c.movePix + 1;
      held = std::abs(moved - speed * seconds) <= allowed;
      measured += std::to_string(moved) + " px in " + std::to_string(seconds) + " s (" +
                  std::to_string(speed * seconds) + " +- " + std::to_string(allowed) + "); ";
    }
    EXPECT_TRUE(held) << measured << "asked " << speed << " px/s";
    draw->Kill();
  }
}

// Code 0 renders the new font, code 2 turns the text round at the new speed, code 1 closes
// and saves the geometry, all while the text moves a frame at a time.
TEST_F(DrawTest, smooth_window_takes_codes_0_1_2_while_it_moves) {
  Start("fixedtext=Zentaline\nfontsize=14\nleft=40\ntop=80\nwidth=900\nsmooth=1\n"
        "movepix=2\ndrawinterval=5\n");
  std::optional<Sample> sample;
  ASSERT_TRUE(WaitUntil([&] { return (sample = TakeSample(*this)) && sample->left < 800; }, 20s));
  const int height = Geometry()->height;

  Set("fontsize", "28");
  Send({"0"});
  // The window follows the text's new height, and the text goes on moving left in it.
  ASSERT_TRUE(WaitUntil([&] { return Geometry() && Geometry()->height > height; }));
  std::optional<Sample> before, after;
  ASSERT_TRUE(WaitUntil([&] { return (before = TakeSample(*this)).has_value(); }, 20s));
  ASSERT_TRUE(WaitUntil([&] {
    after = TakeSample(*this);
    return after && after->left != before->left;
  }));
  EXPECT_LT(after->left, before->left);

  Set("scrolldir", "1");
  Send({"2"});
  ASSERT_TRUE(WaitUntil([&] {
    before = TakeSample(*this);
    if (!before) return false;
    after.reset();
    WaitUntil([&] { return (after = TakeSample(*this)) && after->left != before->left; }, 2s);
    return after && after->left > before->left;
  }, 20s));

  Send({"1"});
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_EQ(Get("left"), "40");
  EXPECT_EQ(Get("width"), "900");
}

// Key pixels show the desktop behind: through a Shape mask without a compositor (at most
// one shape change per frame), through alpha 0 with one.
TEST_F(DrawTest, smooth_transparent_window_shows_the_desktop_with_and_without_a_compositor) {
  Start("fixedtext=Zentaline transparent\nfontsize=24\nleft=100\ntop=300\nwidth=600\n"
        "smooth=1\ndrawinterval=2\nmovepix=1\ntransparent=1\n");
  const auto seeThrough = [&] {
    const QImage shot = Shot();
    return CountPixels(shot, kBack) == 0 && CountPixels(shot, kText) > 20;
  };
  EXPECT_TRUE(WaitUntil([&] { return BoundingShaped() && seeThrough(); }));

  Child compositor = Child::Start({"xcompmgr"});
  ASSERT_TRUE(WaitUntil([&] { return x.SelectionOwner("_NET_WM_CM_S0").has_value(); }));
  EXPECT_TRUE(WaitUntil([&] { return !BoundingShaped() && seeThrough(); }));
  compositor.Signal(SIGTERM);
  compositor.Wait();
  EXPECT_TRUE(WaitUntil([&] { return BoundingShaped() && seeThrough(); }));
}

// A minimized window draws nothing and its frames may stop; a close then still ends the
// program, and writes its geometry.
TEST_F(DrawTest, smooth_window_closes_while_it_waits_for_a_frame) {
  Start("fixedtext=Zentaline\nleft=30\ntop=50\nwidth=400\nsmooth=1\ndrawinterval=5000\n");
  Xdotool({"windowminimize", "--sync", std::to_string(window)});
  Send({"1"});
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_EQ(Get("width"), "400");
}

}  // namespace
}  // namespace zentaline::test
