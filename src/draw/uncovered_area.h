#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// What a caption window must fill with its colour around a copy of the rendered image so
// that no earlier copy stays visible: the part of the client area that may still show
// something other than the window colour (what the previous copy covered, or all of it
// once the window colour changed) minus what the new copy covers. Each step thus costs a
// few thin strips (where the image moved away from) rather than a clear of the window.
// Plain geometry in client coordinates; it neither paints nor knows any window system.
namespace zentaline {

class UncoveredArea {
 public:
  struct Rect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
  };

  // A rectangle less another leaves at most four: the bands above and below, and the
  // parts left and right beside it.
  class Strips {
   public:
    const Rect* begin() const { return m_rects.data(); }
    const Rect* end() const { return m_rects.data() + m_count; }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const Rect& operator[](std::size_t i) const { return m_rects[i]; }
    void Add(const Rect& rect) { m_rects[m_count++] = rect; }

   private:
    std::array<Rect, 4> m_rects{};
    std::size_t m_count = 0;
  };

  // The image of `imageWidth` x `imageHeight` is about to be copied with its top-left
  // corner at (x, y) onto a client area of `clientWidth` x `clientHeight`. Returns the
  // rectangles (inside the client area, none empty) to fill with the window colour, and
  // takes the copy as what the window then shows.
  Strips Present(std::int32_t clientWidth, std::int32_t clientHeight, std::int32_t x,
                 std::int32_t y, std::int32_t imageWidth, std::int32_t imageHeight);

  // The whole client area may show something other than the window colour (the colour
  // changed): the next copy fills everything around it.
  void InvalidateAll() { m_all = true; }

 private:
  // The part of the client area that may show something other than the window colour;
  // m_all: all of it, whatever its size by then.
  Rect m_stale;
  bool m_all = false;
};

}  // namespace zentaline
