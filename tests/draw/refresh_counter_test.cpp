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
  // The frame the server's count stands at, at `timeNs`: the nearest, as Xvfb counts.
  std::uint64_t MscAt(std::int64_t timeNs) const {
    return kStartMsc + static_cast<std::uint64_t>((timeNs - phase + period / 2) / period);
  }
};

struct Answer {
  std::uint64_t msc;
  std::int64_t told;   // the time the counter gives the frame
  std::int64_t truth;  // the display's time of the frame
  std::int64_t period;  // the counter's period before the answer
};

template <typename Late>
std::vector<Answer> Ask(RefreshCounter& counter, const Display& display, std::uint64_t fromMsc,
                        std::int64_t seconds, Late late) {
  std::vector<Answer> answers;
  std::uint64_t msc = fromMsc;
  int n = 0;
  std::int64_t stamp = display.TimeOf(msc) + late(n++);
  answers.push_back({msc, counter.Sample(msc, stamp), display.TimeOf(msc), 0});
  const std::int64_t end = display.TimeOf(fromMsc) + seconds * 1'000'000'000;
  std::int64_t now = stamp;
  while (now < end) {
    const std::uint64_t span = counter.TakeSampleSpan();
    const std::int64_t firstTimerFrame = counter.NextFrameNs(now);
    now = firstTimerFrame + static_cast<std::int64_t>(span - 1) * counter.PeriodNs();
    msc = counter.NextMsc(now);
    // The server answers at the frame, or at once for a frame its count has reached,
    // naming the frame of now. Its count turns half a period before a frame's time, as
    // Xvfb's does (it rounds the time to the nearest frame).
    if (display.MscAt(now) < msc) {
      stamp = display.TimeOf(msc) + late(n++);
    } else {
      msc = display.MscAt(now);
      stamp = now + late(n++);
    }
    now = stamp;
    const std::int64_t period = counter.PeriodNs();
    answers.push_back({msc, counter.Sample(msc, stamp), display.TimeOf(msc), period});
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

// Jittered stamps: once two seconds have gone (from a first guess of 60 Hz), the frames
// the counter tells stand evenly, each within a tenth of a millisecond of the display's
// spacing, no answer moves them by more than a quarter of a millisecond (at 1,000 px/s, a
// quarter of a pixel), and the period stays within a tenth of a percent of the display's.
// The jitter of two servers: one whose stamps come late by up to 2 ms, and now and then by
// 12 ms (it woke late); one like Xvfb, whose stamps stand up to a millisecond either side
// of the frame (its timer counts whole milliseconds), with the first and every ninth one
// early by up to half a period (a frame its count had reached already, answered at once).
TEST(RefreshCounter, jittered_stamps_keep_the_frames_even) {
  struct Jitter {
    const char* name;
    std::int64_t (*late)(int n, std::uint32_t random, std::int64_t period);
  };
  const Jitter jitters[] = {
      {"late",
       [](int n, std::uint32_t random, std::int64_t) -> std::int64_t {
         if (n % 17 == 16) return 12 * kMs;
         return random % (2 * kMs);
       }},
      {"early now and then",
       [](int n, std::uint32_t random, std::int64_t period) -> std::int64_t {
         if (n % 9 == 0) return -static_cast<std::int64_t>(random % (period / 2));
         return static_cast<std::int64_t>(random % (2 * kMs)) - kMs;
       }},
  };
  for (const Jitter& jitter : jitters) {
    for (const double hz : {60.0, 50.0, 120.0}) {
      SCOPED_TRACE(std::string(jitter.name) + ", " + std::to_string(hz) + " Hz");
      RefreshCounter counter(PeriodOf(60));
      const Display display{PeriodOf(hz)};
      std::uint32_t seed = 12345;
      const std::vector<Answer> answers = Ask(counter, display, kStartMsc, 30, [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return jitter.late(n, seed >> 8, display.period);
      });
      ASSERT_GT(answers.size(), 20u);
      double worst = 0;
      std::int64_t worstMove = 0;
      for (std::size_t i = 1; i < answers.size(); ++i) {
        const Answer& a = answers[i];
        const Answer& before = answers[i - 1];
        if (a.truth - answers.front().truth < 2'000'000'000) continue;
        const std::int64_t frames = static_cast<std::int64_t>(a.msc - before.msc);
        const double told = static_cast<double>(a.told - before.told);
        const double truth = static_cast<double>(a.truth - before.truth);
        worst = std::max(worst, std::abs(told - truth) / static_cast<double>(frames));
        worstMove =
            std::max<std::int64_t>(worstMove, std::llabs(a.told - before.told - frames * a.period));
      }
      EXPECT_LT(worst, kMs / 10.0);
      EXPECT_LE(worstMove, kMs / 4);
      EXPECT_NEAR(counter.PeriodNs(), display.period, display.period / 1000);
    }
  }
}

// An answer for a frame no later than the newest one sampled (one asked for before a
// watch began again) is told from the fit and changes nothing.
TEST(RefreshCounter, an_old_frame_changes_nothing) {
  RefreshCounter counter(PeriodOf(60));
  const Display display{PeriodOf(60)};
  Ask(counter, display, kStartMsc, 3, [](int n) { return (n % 3) * kMs / 2; });
  const std::int64_t period = counter.PeriodNs();
  const std::int64_t now = display.TimeOf(kStartMsc + 200);
  const std::uint64_t next = counter.NextMsc(now);
  const std::int64_t nextTime = counter.NextFrameNs(now);
  for (const std::uint64_t old : {next - 1, kStartMsc + 10, kStartMsc}) {
    SCOPED_TRACE(old);
    EXPECT_EQ(counter.Sample(old, display.TimeOf(old) + 7 * kMs),
              nextTime - static_cast<std::int64_t>(next - old) * period);
  }
  EXPECT_EQ(counter.PeriodNs(), period);
  EXPECT_EQ(counter.NextFrameNs(now), nextTime);
}

}  // namespace
}  // namespace zentaline
