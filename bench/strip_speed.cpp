// strip_speed: how fast text moves left across a strip of the screen, as the screen shows it.
//
//   strip_speed X Y WIDTH HEIGHT SECONDS
//   strip_speed --filled X Y WIDTH HEIGHT SECONDS
//
// Grabs the strip from the root window every 100 ms for SECONDS. Each grab becomes a
// profile of dark pixels per column; the shift between two grabs in a row is the one that
// lines their profiles up best (0 to 400 pixels). Prints "speed P" in pixels per second:
// the shifts over the time of the pairs whose speed lies within 30 % of the median, so
// that a line change or a late grab does not count. The screen moves once a frame, so a
// pair's shift holds one frame more or fewer now and then: the sums weigh those as they
// come, where a trimmed mean of the pairs' speeds would leave out one side of them.
//
// With --filled it only waits, up to SECONDS, until text shows at both ends of the strip
// (a line that comes in from the right edge has crossed it; only pixels darker than the
// virtual desktop's grid count), grabbing every 100 ms; it
// exits 0 then and 1 when the time ran out.
#include <xcb/xcb.h>

#include "x_connection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Darker than this (the sum of the three channels) counts as text. The virtual desktop's
// grid (#2040c0, 288) is lighter than the threshold of the fill wait, so that the bare
// desktop does not count as a strip full of text.
constexpr int kDark = 3 * 128;
constexpr int kText = 3 * 64;

std::vector<int> Profile(xcb_connection_t* c, xcb_window_t root, int x, int y, int width, int height,
                         int dark = kDark) {
  std::vector<int> columns(static_cast<std::size_t>(width), 0);
  auto* reply = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), ~0u),
      nullptr);
  if (reply == nullptr) return columns;
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
  const int count = xcb_get_image_data_length(reply) / 4;
  for (int i = 0; i < count && i < width * height; ++i) {
    const std::uint32_t p = pixels[i];
    const int light = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
    if (light < dark) ++columns[static_cast<std::size_t>(i % width)];
  }
  std::free(reply);
  return columns;
}

// The leftward shift that best maps `before` onto `after`: after[i] == before[i + shift].
int Shift(const std::vector<int>& before, const std::vector<int>& after) {
  const int width = static_cast<int>(before.size());
  int best = 0;
  double bestScore = 1e300;
  for (int shift = 0; shift <= std::min(400, width / 2); ++shift) {
    long long difference = 0;
    for (int i = 0; i + shift < width; ++i)
      difference += std::abs(after[static_cast<std::size_t>(i)] - before[static_cast<std::size_t>(i + shift)]);
    const double score = double(difference) / double(width - shift);
    if (score < bestScore) {
      bestScore = score;
      best = shift;
    }
  }
  return best;
}

// Whether some column among the first and some among the last `edge` columns has a dark pixel.
bool Filled(const std::vector<int>& columns, int edge) {
  const auto first = columns.begin();
  const auto last = columns.end();
  const auto dark = [](int count) { return count > 0; };
  return std::any_of(first, first + edge, dark) && std::any_of(last - edge, last, dark);
}

}  // namespace

int main(int argc, char** argv) {
  const bool waitFilled = argc == 7 && std::string_view(argv[1]) == "--filled";
  if (argc != 6 && !waitFilled) {
    std::fprintf(stderr, "usage: strip_speed [--filled] X Y WIDTH HEIGHT SECONDS\n");
    return 2;
  }
  char** args = argv + (waitFilled ? 2 : 1);
  const int x = std::atoi(args[0]), y = std::atoi(args[1]);
  const int width = std::atoi(args[2]), height = std::atoi(args[3]);
  const int seconds = std::atoi(args[4]);
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c) || width <= 0 || height <= 0) {
    std::fprintf(stderr, "strip_speed: no display or an empty strip\n");
    return 1;
  }
  const xcb_window_t root = zentaline::platform::RootOf(c, screenNumber);

  using Clock = std::chrono::steady_clock;
  if (waitFilled) {
    // Text at both ends: the 64 columns at each end hold at least one glyph's stroke.
    const int edge = std::min(64, width);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    bool filled = Filled(Profile(c, root, x, y, width, height, kText), edge);
    while (!filled && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      filled = Filled(Profile(c, root, x, y, width, height, kText), edge);
    }
    xcb_disconnect(c);
    return filled ? 0 : 1;
  }
  struct Pair {
    int shift;
    double seconds;
  };
  std::vector<Pair> pairs;
  std::vector<int> before = Profile(c, root, x, y, width, height);
  Clock::time_point beforeAt = Clock::now();
  const Clock::time_point end = beforeAt + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<int> after = Profile(c, root, x, y, width, height);
    const Clock::time_point afterAt = Clock::now();
    const double elapsed = std::chrono::duration<double>(afterAt - beforeAt).count();
    pairs.push_back({Shift(before, after), elapsed});
    before.swap(after);
    beforeAt = afterAt;
  }
  std::vector<double> speeds;
  for (const Pair& p : pairs) speeds.push_back(p.shift / p.seconds);
  std::sort(speeds.begin(), speeds.end());
  const double median = speeds.empty() ? 0.0 : speeds[speeds.size() / 2];
  // The distance over the time of the pairs near the median: a mean of the pairs' speeds
  // would weigh the shifts that hold one frame more or fewer (the screen moves once a
  // frame) unevenly.
  int shift = 0;
  double time = 0;
  for (const Pair& p : pairs) {
    if (std::abs(p.shift / p.seconds - median) > 0.3 * median) continue;
    shift += p.shift;
    time += p.seconds;
  }
  std::printf("speed %.1f\n", time > 0 ? shift / time : 0.0);
  xcb_disconnect(c);
  return 0;
}
