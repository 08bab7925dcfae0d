#include "saved_geometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zentaline {
namespace {

using Rect = SavedGeometry::Rect;

std::string Show(const Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

TEST(saved_geometry, keeps_what_the_form_asked_for_until_somebody_moves_the_window) {
  const Rect loaded{420, 200, 974, 320};
  const Rect pulled{306, 200, 974, 320};  // kept on a 1280-wide screen by the window manager
  const Rect dragged{350, 250, 974, 320};
  const Rect screen{0, 0, 1280, 1024};
  const Rect onScreen{100, 100, 400, 50};
  const Rect movedAway{222, 333, 400, 50};
  // Two requests whose answers arrive late, the first one's after the second one's
  // request returned, and one that mixes the place of one with the size of the other.
  const Rect first{50, 100, 400, 34};
  const Rect second{70, 100, 300, 17};
  const Rect mixed{70, 100, 400, 34};
  struct Case {
    const char* why;
    std::function<void(SavedGeometry&)> events;
    Rect actual;  // where the window stands at the close
    Rect saved;
  };
  const Case cases[] = {
      {"no request yet: the window's own", [](SavedGeometry&) {}, pulled, pulled},
      {"granted as asked", [&](SavedGeometry& g) { g.Asked(loaded, loaded); }, loaded, loaded},
      {"pulled inside the screen in answer to the request",
       [&](SavedGeometry& g) { g.Asked(loaded, pulled); }, pulled, loaded},
      {"pulled by the window manager later, as it maps the window",
       [&](SavedGeometry& g) {
         g.Asked(loaded, loaded);
         g.Answered(pulled, screen);
       },
       pulled, loaded},
      {"asked wholly on the screen: a change seen at the map is another program's move",
       [&](SavedGeometry& g) {
         g.Asked(onScreen, onScreen);
         g.Answered(movedAway, screen);
       },
       movedAway, movedAway},
      {"placed where the window system likes (no screen bounds it): its answer, no move",
       [&](SavedGeometry& g) {
         g.Asked(onScreen, onScreen);
         g.Answered(movedAway, Rect{});
       },
       movedAway, onScreen},
      {"placed where the window system likes once more, after the map: still its answer",
       [&](SavedGeometry& g) {
         g.Asked(onScreen, onScreen);
         g.Answered({32, 32, 400, 50}, Rect{});
         g.Answered(movedAway, Rect{});
       },
       movedAway, onScreen},
      {"placed after the map, then moved by another program: the move counts",
       [&](SavedGeometry& g) {
         g.Asked(onScreen, onScreen);
         g.Answered({32, 32, 400, 50}, Rect{});
         g.Answered({393, 658, 400, 50}, Rect{});
       },
       movedAway, movedAway},
      {"the answer to an earlier request reported after the last one returned",
       [&](SavedGeometry& g) {
         g.Asked(first, first);
         g.Asked(second, second);
         g.Answered(first, screen);
       },
       first, second},
      {"an answer mixing the place and the size of two requests",
       [&](SavedGeometry& g) {
         g.Asked(first, first);
         g.Asked(second, second);
         g.Answered(first, screen);
         g.Answered(mixed, screen);
       },
       mixed, second},
      {"another program's move after late answers",
       [&](SavedGeometry& g) {
         g.Asked(first, first);
         g.Asked(second, second);
         g.Answered(first, screen);
         g.Answered(movedAway, screen);
       },
       movedAway, movedAway},
      {"the last answer after late ones",
       [&](SavedGeometry& g) {
         g.Asked(first, first);
         g.Asked(second, second);
         g.Answered(mixed, screen);
         g.Answered(second, screen);
       },
       second, second},
      {"a late answer during the user's drag is the drag's",
       [&](SavedGeometry& g) {
         g.Asked(first, first);
         g.Asked(second, second);
         g.MovedByUser();
         g.Answered(first, screen);
       },
       first, first},
      {"moved by another program after the answer",
       [&](SavedGeometry& g) { g.Asked(loaded, pulled); }, dragged, dragged},
      {"dragged by the user, the window system's last word coming after the drag",
       [&](SavedGeometry& g) {
         g.Asked(loaded, loaded);
         g.MovedByUser();
         g.Answered(dragged, screen);
       },
       dragged, dragged},
      {"dragged back exactly onto the answered place still counts as the user's",
       [&](SavedGeometry& g) {
         g.Asked(loaded, pulled);
         g.MovedByUser();
       },
       pulled, pulled},
      {"a request after the drag starts from the drag's result",
       [&](SavedGeometry& g) {
         g.Asked(loaded, loaded);
         g.MovedByUser();
         g.Asked({350, 250, 974, 40}, {300, 250, 974, 40});
       },
       {300, 250, 974, 40}, {350, 250, 974, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SavedGeometry geometry;
    c.events(geometry);
    EXPECT_EQ(Show(geometry.Intended(c.actual)), Show(c.saved));
  }
}

TEST(saved_geometry, a_late_answer_lets_the_form_ask_again_a_few_times_per_request) {
  const Rect screen{0, 0, 1280, 1024};
  const Rect first{50, 100, 400, 34};
  const Rect second{70, 100, 300, 17};
  const Rect mixed{70, 100, 400, 34};
  SavedGeometry geometry;
  geometry.Asked(first, first);
  EXPECT_FALSE(geometry.Answered(first, screen)) << "the answer to the last request";
  geometry.Asked(second, second);
  EXPECT_TRUE(geometry.Answered(first, screen));
  EXPECT_TRUE(geometry.Answered(mixed, screen));
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_TRUE(geometry.MayAskAgain()) << attempt;
    geometry.AskedAgain(second);
    EXPECT_FALSE(geometry.MayAskAgain()) << "the answer to asking again is awaited";
    geometry.Answered(mixed, screen);
  }
  EXPECT_FALSE(geometry.MayAskAgain()) << "asked again often enough";
  EXPECT_EQ(Show(geometry.Intended(mixed)), Show(second));
  geometry.Asked(second, second);
  EXPECT_FALSE(geometry.Answered(mixed, screen)) << "the same request once more";
  geometry.Asked(first, first);
  EXPECT_TRUE(geometry.Answered(second, screen)) << "a new request";
  EXPECT_FALSE(geometry.Answered({1, 2, 3, 4}, screen)) << "another program's change";
  geometry.Answered(second, screen);
  geometry.MovedByUser();
  EXPECT_FALSE(geometry.MayAskAgain()) << "moved by the user";
}

}  // namespace
}  // namespace zentaline
