#include "monitor_placement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zentaline {
namespace {

using Rect = MonitorPlacement::Rect;

std::string Show(const Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// A desktop of 2560 x 1024 made of two monitors side by side.
const Rect kLeft{0, 0, 1280, 1024};
const Rect kRight{1280, 0, 1280, 1024};
const std::vector<Rect> kBoth{kLeft, kRight};
const std::vector<Rect> kLeftOnly{kLeft};
const Rect kScreen{0, 0, 2560, 1024};

TEST(monitor_placement, puts_a_window_onto_the_nearest_monitor) {
  struct Case {
    const char* why;
    Rect window;
    std::vector<Rect> monitors;
    Rect placed;
  };
  const Case cases[] = {
      {"right of the only monitor: against its right edge", {1500, 100, 300, 40}, kLeftOnly,
       {980, 100, 300, 40}},
      {"below and left of it: into its corner", {-500, 2000, 300, 40}, kLeftOnly,
       {0, 984, 300, 40}},
      {"wider than the monitor: cut to its width", {3000, 10, 2560, 40}, kLeftOnly,
       {0, 10, 1280, 40}},
      {"of the two, the nearer one", {2700, 500, 100, 40}, kBoth, {2460, 500, 100, 40}},
      {"above a monitor further right", {1300, -300, 100, 40},
       {{0, 200, 1280, 800}, {1280, 0, 1280, 1024}}, {1300, 0, 100, 40}},
      {"far off at the end of the 32-bit range", {2147483000, 2147483000, 600, 600}, kBoth,
       {1960, 424, 600, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(MonitorPlacement::OnAMonitor(c.window, c.monitors));
    EXPECT_EQ(Show(MonitorPlacement::OntoNearest(c.window, c.monitors)), Show(c.placed));
  }
}

TEST(monitor_placement, a_window_is_on_a_monitor_while_one_pixel_of_it_is) {
  struct Case {
    Rect window;
    bool on;
  };
  const Case cases[] = {
      {{1279, 1023, 10, 10}, true},  // its top-left pixel on the monitor's last one
      {{1280, 0, 10, 10}, false},    // just right of the monitor
      {{-10, -10, 10, 10}, false},   // just above and left of it
      {{-10, -10, 11, 11}, true},
      {{-100, 100, 3000, 10}, true},  // across the whole monitor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.window));
    EXPECT_EQ(MonitorPlacement::OnAMonitor(c.window, kLeftOnly), c.on);
  }
}

// The window as the form keeps it: where it stands, and what it would save now.
struct Window {
  MonitorPlacement placement;
  Rect at;

  void Load(const Rect& loaded) {
    at = loaded;
    placement.Asked(loaded, loaded);
  }
  // The monitors change (or are first known); the window goes where the placement says,
  // and a return home is confirmed as the form confirms it. `pulled`: where a window manager
  // moved the window as the monitors changed, before the form saw the change.
  void Monitors(const std::vector<Rect>& monitors, std::optional<Rect> pulled = {}) {
    const Rect seen = at;
    if (pulled) at = *pulled;
    placement.SetMonitors(monitors);
    const bool away = placement.AwayFromHome();
    if (const std::optional<Rect> target = placement.Place(seen, at)) {
      at = *target;
      if (away && !placement.AwayFromHome()) placement.Asked(*target, *target);
    }
  }
  Rect Saved() const { return placement.Intended(at); }
};

TEST(monitor_placement, keeps_the_place_of_a_window_whose_monitor_comes_and_goes) {
  const Rect home{1500, 100, 300, 40};
  const Rect rescued{980, 100, 300, 40};
  const Rect pulled{1220, 100, 300, 40};  // where openbox pulls it
  const Rect dragged{400, 500, 300, 40};
  struct Case {
    const char* why;
    std::function<void(Window&)> events;
    Rect at;     // where the window stands at the end
    Rect saved;  // what it would save on close
  };
  const Case cases[] = {
      {"monitors known and the window on one: it stays",
       [&](Window& w) {
         w.Load(home);
         w.Monitors(kBoth);
       },
       home, home},
      {"its monitor goes, no window manager: onto the other, saving its own place",
       [&](Window& w) {
         w.Load(home);
         w.Monitors(kBoth);
         w.Monitors(kLeftOnly);
       },
       rescued, home},
      {"and comes back: the window returns",
       [&](Window& w) {
         w.Load(home);
         w.Monitors(kBoth);
         w.Monitors(kLeftOnly);
         w.Monitors(kBoth);
       },
       home, home},
      {"a window manager pulled it in first: it stays there, the place is kept",
       [&](Window& w) {
         w.Load(home);
         w.Monitors(kBoth);
         w.Monitors(kLeftOnly, pulled);
       },
       pulled, home},
      {"pulled, then the monitor comes back: the window returns",
       [&](Window& w) {
         w.Load(home);
         w.Monitors(kBoth);
         w.Monitors(kLeftOnly, pulled);
         w.Monitors(kBoth);
       },
       home, home},
      {"loaded on no monitor at the start: onto the nearest, the loaded place saved",
       [&](Window& w) {
         w.Load({5000, 100, 300, 40});
         w.Monitors(kLeftOnly);
       },
       rescued, {5000, 100, 300, 40}},
      {"another program moves it while away from home: not taken",
       [&](Window& w) {
         w.Load(home);
         w.Monitors(kBoth);
         w.Monitors(kLeftOnly);
         w.at = dragged;
       },
       dragged, home},
      {"the user drags it while away from home: the drag counts, no return",
       [&](Window& w) {
         w.Load(home);
         w.Monitors(kBoth);
         w.Monitors(kLeftOnly);
         w.placement.MovedByUser();
         w.at = dragged;
         w.Monitors(kBoth);
       },
       dragged, dragged},
      {"moved by another program while its monitor is there: that place is kept",
       [&](Window& w) {
         w.Load(home);
         w.Monitors(kBoth);
         w.at = {2000, 300, 300, 40};
         w.Monitors(kLeftOnly);
         w.Monitors(kBoth);
       },
       {2000, 300, 300, 40}, {2000, 300, 300, 40}},
      {"the monitor it was put on goes too: onto the next, home kept",
       [&](Window& w) {
         w.Load(home);
         w.Monitors(kBoth);
         w.Monitors(kLeftOnly);
         w.Monitors({{0, 2000, 800, 600}});
       },
       {500, 2000, 300, 40}, home},
      {"a load asks for a new place while away: that is the place now",
       [&](Window& w) {
         w.Load(home);
         w.Monitors(kBoth);
         w.Monitors(kLeftOnly);
         w.Load(dragged);
         w.Monitors(kBoth);
       },
       dragged, dragged},
      {"a new size alone while away: the place is kept, with the new size",
       [&](Window& w) {
         w.Load(home);
         w.Monitors(kBoth);
         w.Monitors(kLeftOnly);
         w.placement.Asked({1500, 100, 300, 60}, {980, 100, 300, 60});
         w.at = {980, 100, 300, 60};
         w.Monitors(kBoth);
       },
       {1500, 100, 300, 60}, {1500, 100, 300, 60}},
      {"no monitors known: nothing moves",
       [&](Window& w) {
         w.Load({5000, 100, 300, 40});
         w.Monitors({});
       },
       {5000, 100, 300, 40}, {5000, 100, 300, 40}},
      {"monitors of no size hold nothing",
       [&](Window& w) {
         w.Load(home);
         w.Monitors({kLeft, {1280, 0, 0, 0}});
       },
       rescued, home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Window window;
    c.events(window);
    EXPECT_EQ(Show(window.at), Show(c.at));
    EXPECT_EQ(Show(window.Saved()), Show(c.saved));
  }
}

TEST(monitor_placement, a_window_manager_placing_the_window_at_the_map_is_still_an_answer) {
  // SavedGeometry's rules hold underneath: the answer at the map is no move.
  Window window;
  window.Load({-400, 100, 300, 40});
  window.placement.Answered({0, 100, 300, 40}, kScreen);
  window.at = {0, 100, 300, 40};
  window.Monitors(kBoth);
  EXPECT_EQ(Show(window.at), Show({0, 100, 300, 40}));
  EXPECT_EQ(Show(window.Saved()), Show({-400, 100, 300, 40}));
}

TEST(monitor_placement, asks_nothing_again_while_away_from_home) {
  MonitorPlacement placement;
  const Rect first{1500, 100, 300, 40};
  const Rect last{1500, 100, 300, 60};
  placement.Asked(first, first);
  placement.Asked(last, last);
  placement.SetMonitors(kBoth);
  // A late answer to the first request: the form may ask for the last one again.
  EXPECT_TRUE(placement.Answered(first, kScreen));
  EXPECT_TRUE(placement.MayAskAgain());
  placement.SetMonitors(kLeftOnly);
  ASSERT_TRUE(placement.Place(last, last).has_value());
  // What it asked for last lies off the monitors now.
  EXPECT_FALSE(placement.MayAskAgain());
  EXPECT_FALSE(placement.Answered(first, kScreen));
}

}  // namespace
}  // namespace zentaline
