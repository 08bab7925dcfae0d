#include "refresh_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace zentaline {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kStartNs = 5'000'000'000;
constexpr std::uint64_t kStartMsc = 1000;

std::int64_t PeriodOf(double hz) { return static_cast<std::int64_t>(std::llround(1e9 / hz)); }

// A display whose frame `msc` comes at `phase` + msc periods and whose stamps come late by
// `late(n)` for the n-th answer; the counter is asked as the caption window asks it: after
// each answer, a timer at the counter's frames runs the span the counter names, and the
// request is for the frame after the timer's last one.
struct Display {
  std::int64_t period;
  std::int64_t phase = kStartNs;
  std::int64_t TimeOf(std::uint64_t msc) const {
    return phase + static_cast<std::int64_t>(msc - kStartMsc) * period;
  }
  // The frame an answer at `timeNs` names when asked for one gone by: the nearest, as
  // Xvfb counts.
  std::uint64_t MscAt(std::int64_t timeNs) const {
    return kStartMsc + static_cast<std::uint64_t>((timeNs - phase + period / 2) / period);
  }
};

struct Answer {
  std::uint64_t msc;
  std::int64_t told;   // the time the counter gives the frame
  std::int64_t truth;  // the display's time of the frame
};

template <typename Late>
std::vector<Answer> Ask(RefreshCounter& counter, const Display& display, std::uint64_t fromMsc,
                        std::int64_t seconds, Late late) {
  std::vector<Answer> answers;
  std::uint64_t msc = fromMsc;
  int n = 0;
  std::int64_t stamp = display.TimeOf(msc) + late(n++);
  answers.push_back({msc, counter.Sample(msc, stamp), display.TimeOf(msc)});
  const std::int64_t end = display.TimeOf(fromMsc) + seconds * 1'000'000'000;
  std::int64_t now = stamp;
  while (now < end) {
    const std::uint64_t span = counter.TakeSampleSpan();
    const std::int64_t firstTimerFrame = counter.NextFrameNs(now);
    now = firstTimerFrame + static_cast<std::int64_t>(span - 1) * counter.PeriodNs();
    msc = counter.NextMsc(now);
    // The server answers at the frame, or at once for a frame gone by, naming the frame
    // of now.
    if (display.TimeOf(msc) >= now) {
      stamp = display.TimeOf(msc) + late(n++);
    } else {
      msc = display.MscAt(now);
      stamp = now + late(n++);
    }
    now = stamp;
    answers.push_back({msc, counter.Sample(msc, stamp), display.TimeOf(msc)});
  }
  return answers;
}

// From any first guess, exact stamps give the display's period within 1 % in a few
// seconds, also after the display changes its mode on the way. (The phase follows the
// stamps slowly, by design: an offset of the whole grid does not show in the motion.)
TEST(RefreshCounter, exact_stamps_give_the_displays_period_whatever_the_first_guess) {
  const struct Case {
    double guessHz, displayHz, laterHz;
  } cases[] = {{60, 60, 60}, {60, 50, 50}, {60, 75, 75}, {60, 120, 120},
               {60, 144, 144}, {60, 30, 30}, {50, 60, 60}, {60, 60, 75}, {60, 60, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE("guess " + std::to_string(c.guessHz) + " Hz, display " +
                 std::to_string(c.displayHz) + " then " + std::to_string(c.laterHz) + " Hz");
    RefreshCounter counter(PeriodOf(c.guessHz));
    const Display first{PeriodOf(c.displayHz)};
    std::vector<Answer> answers = Ask(counter, first, kStartMsc, 3, [](int) { return 0; });
    // The new mode starts a frame after the last answer, half a period out of step with
    // the old one.
    const std::uint64_t switchMsc = answers.back().msc + 1;
    const Display later{PeriodOf(c.laterHz),
                        first.TimeOf(switchMsc) + first.period / 2 -
                            static_cast<std::int64_t>(switchMsc - kStartMsc) * PeriodOf(c.laterHz)};
    answers = Ask(counter, later, switchMsc, 3, [](int) { return 0; });
    EXPECT_NEAR(counter.PeriodNs(), later.period, later.period / 100);
  }
}

// Stamps late by up to 2 ms, and now and then by 12 ms (the server woke late): once the
// first second has gone, the frames the counter tells stand evenly, each within a tenth of
// a millisecond of the display's spacing, and the period stays within a tenth of a percent
// of the display's.
TEST(RefreshCounter, late_stamps_keep_the_frames_even) {
  for (const double hz : {60.0, 50.0, 120.0}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    RefreshCounter counter(PeriodOf(60));
    const Display display{PeriodOf(hz)};
    std::uint32_t seed = 12345;
    const std::vector<Answer> answers = Ask(counter, display, kStartMsc, 30, [&](int n) {
      seed = seed * 1664525u + 1013904223u;
      if (n % 17 == 16) return 12 * kMs;
      return static_cast<std::int64_t>(seed >> 8) % (2 * kMs);
    });
    ASSERT_GT(answers.size(), 20u);
    double worst = 0;
    for (std::size_t i = 1; i < answers.size(); ++i) {
      if (answers[i].truth - answers.front().truth < 1'000'000'000) continue;
      const double frames = static_cast<double>(answers[i].msc - answers[i - 1].msc);
      const double told = static_cast<double>(answers[i].told - answers[i - 1].told);
      const double truth = static_cast<double>(answers[i].truth - answers[i - 1].truth);
      worst = std::max(worst, std::abs(told - truth) / frames);
    }
    EXPECT_LT(worst, kMs / 10.0);
    EXPECT_NEAR(counter.PeriodNs(), display.period, display.period / 1000);
  }
}

}  // namespace
}  // namespace zentaline
