#include "change_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "qt_ui_services.h"

namespace zentaline {
namespace {

// Runs the event loop until `done` or `ms` have passed; true when `done` came true.
template <typename Done>
bool SpinUntil(Done done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  return done();
}

void Spin(int ms) {
  SpinUntil([] { return false; }, ms);
}

TEST(change_timer, starts_with_one_second_and_fires) {
  int fired = 0;
  ChangeTimer timer(std::make_unique<QtUiTimer>([&] { ++fired; }));
  EXPECT_TRUE(timer.IsActive());
  EXPECT_EQ(timer.Interval(), 1000);
  EXPECT_TRUE(SpinUntil([&] { return fired > 0; }, 10000));

  timer.SetInterval(20);
  const int before = fired;
  EXPECT_TRUE(SpinUntil([&] { return fired >= before + 3; }, 10000));
}

TEST(change_timer, zero_or_negative_stops_and_huge_gives_the_largest) {
  struct Case {
    std::int64_t ms;
    int interval;
    bool active;
  } cases[] = {
      {0, 0, false},
      {-1000, 0, false},
      {5000, 5000, true},
      {std::int64_t{std::numeric_limits<int>::max()} + 1, std::numeric_limits<int>::max(), true},
      {std::int64_t{2147483647} * 1000, std::numeric_limits<int>::max(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    ChangeTimer timer(std::make_unique<QtUiTimer>([] {}));
    timer.SetInterval(c.ms);
    EXPECT_EQ(timer.Interval(), c.interval);
    EXPECT_EQ(timer.IsActive(), c.active);
  }

  int fired = 0;
  ChangeTimer stopped(std::make_unique<QtUiTimer>([&] { ++fired; }));
  stopped.SetInterval(30);
  stopped.SetInterval(0);
  Spin(300);
  EXPECT_EQ(fired, 0);
}

TEST(change_timer, same_interval_keeps_the_countdown_and_another_restarts_it) {
  ChangeTimer timer(std::make_unique<QtUiTimer>([] {}));
  timer.SetInterval(5000);
  // Long enough to tell a kept countdown from a restarted one, even with the 5 % a
  // coarse timer may add.
  Spin(1000);
  const int left = timer.RemainingTime();
  ASSERT_GT(left, 0);
  ASSERT_LT(left, 4600);
  timer.SetInterval(5000);
  EXPECT_LE(timer.RemainingTime(), left);
  timer.SetInterval(6000);
  EXPECT_GT(timer.RemainingTime(), 5000);

  // Stopped by 0, the same value as before starts it again.
  timer.SetInterval(0);
  timer.SetInterval(6000);
  EXPECT_TRUE(timer.IsActive());
}

}  // namespace
}  // namespace zentaline

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
