// A smooth caption window on a display that does not refresh at 60 Hz: the desktop's X
// server reports 120 Hz, and the window presents once per refresh of that display, with
// the steps its speed gives at that rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "draw_fixture.h"

namespace zentaline::test {
namespace {

constexpr double kRefreshMs = 1000.0 / 120;

struct Present {
  std::int64_t timeNs;
  int x;
};

std::vector<Present> ReadPresents(const std::string& text) {
  std::vector<Present> presents;
  std::istringstream in(text);
  Present p{};
  int y = 0;
  while (in >> p.timeNs >> p.x >> y) presents.push_back(p);
  return presents;
}

template <typename T>
T Median(std::vector<T> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The first second is left out: the window learns the display's period from its frame
// counter in that time. Missed frames on a busy machine make a few intervals longer; the
// median is the display's.
TEST_F(DrawTest, a_smooth_window_presents_once_per_refresh_of_a_120_hz_display) {
  const std::string log = dir.path() + "/presents.log";
  Start("fixedtext=Zentaline frames per refresh Zentaline frames per refresh\nleft=0\n"
        "top=40\nwidth=1200\nsmooth=1\nmovepix=1\ndrawinterval=1\n",
        "0", {"ZENTALINE_PRESENT_LOG=" + log});
  std::vector<Present> presents;
  ASSERT_TRUE(WaitUntil([&] {
    presents = ReadPresents(ReadBytes(log));
    return presents.size() > 2 && presents.back().timeNs - presents.front().timeNs > 4'000'000'000;
  }, 30s)) << "presents logged: " << presents.size();
  Send({"1"});
  ASSERT_EQ(WaitExit(), 0);
  // Whole, now that the program has closed it.
  presents = ReadPresents(ReadBytes(log));

  std::vector<double> intervals;
  std::vector<int> steps;
  for (std::size_t i = 1; i < presents.size(); ++i) {
    if (presents[i].timeNs - presents.front().timeNs < 1'000'000'000) continue;
    const int step = presents[i - 1].x - presents[i].x;
    if (step < 0) continue;  // the line wrapped
    intervals.push_back((presents[i].timeNs - presents[i - 1].timeNs) / 1e6);
    steps.push_back(step);
  }
  ASSERT_GT(intervals.size(), 100u);
  EXPECT_NEAR(Median(intervals), kRefreshMs, 0.5);
  const int step = Median(steps);
  EXPECT_TRUE(step == 8 || step == 9) << "median step " << step << " px at 1000 px/s";
}

}  // namespace
}  // namespace zentaline::test
