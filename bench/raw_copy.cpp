// raw_copy: the least a caption window's tick can cost, for comparison with draw.
//
//   raw_copy WINDOW_WIDTH WINDOW_HEIGHT IMAGE_WIDTH IMAGE_HEIGHT INTERVAL_MS SECONDS [paced] [full]
//
// Opens a window of the given size with the visual draw uses (32 bits when the screen has
// one), uploads an image of the given size into a server-side pixmap, and then, every
// INTERVAL_MS for SECONDS, copies the image onto the window one pixel further left (clipped
// to the window, as draw does) and flushes. Prints "ticks N cpu_ms M" (its own CPU time).
//
// Plain, one thread sleeps and copies. "paced" splits the work as a caption window does:
// a pacing thread wakes the main thread through an eventfd after every sleep, and the main
// thread, waiting in poll() on that and on the X connection, makes one copy per wake-up.
// Comparing the two shows what the hand-over between two threads costs by itself.
//
// The image comes in from the right edge, as a caption window's line does; with "full"
// it starts at the left edge, so that it fills the window from the first tick on.
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "raw_window.h"

using namespace zentaline::bench;

int main(int argc, char** argv) {
  std::set<std::string> words;
  if (argc < 7 || !OptionWords(argc, argv, 6, {"paced", "full"}, words)) {
    std::fprintf(stderr, "usage: raw_copy WW WH IW IH INTERVAL_MS SECONDS [paced] [full]\n");
    return 2;
  }
  const bool paced = words.count("paced") != 0;
  const int windowWidth = std::atoi(argv[1]);
  const int windowHeight = std::atoi(argv[2]);
  const int imageWidth = std::atoi(argv[3]);
  const int imageHeight = std::atoi(argv[4]);
  const int interval = std::atoi(argv[5]);
  const int seconds = std::atoi(argv[6]);
  if (windowWidth <= 0 || windowHeight <= 0 || imageWidth <= 0 || imageHeight <= 0) {
    std::fprintf(stderr, "raw_copy: sizes must be positive\n");
    return 2;
  }

  RawWindow raw;
  if (!OpenRawWindow("raw_copy", 0, 0, windowWidth, windowHeight, XCB_CW_BACK_PIXEL, 0xFFFFFFFFu,
                     XCB_EVENT_MASK_EXPOSURE, raw)) {
    return 1;
  }
  xcb_connection_t* c = raw.c;
  const xcb_window_t window = raw.window;
  const std::uint8_t depth = raw.depth;
  xcb_map_window(c, window);

  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, depth, pixmap, window, static_cast<std::uint16_t>(imageWidth),
                    static_cast<std::uint16_t>(imageHeight));
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(imageWidth) * imageHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (i / 7) % 3 == 0 ? 0xFF000000u : 0xFFFFFFFFu;
  const int rowsPerRequest =
      std::max(1, static_cast<int>((xcb_get_maximum_request_length(c) * 4 - 24) / (imageWidth * 4)));
  for (int y = 0; y < imageHeight; y += rowsPerRequest) {
    const int rows = std::min(rowsPerRequest, imageHeight - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(imageWidth),
                  static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0, depth,
                  static_cast<std::uint32_t>(rows * imageWidth * 4),
                  reinterpret_cast<const std::uint8_t*>(pixels.data() + static_cast<std::size_t>(y) * imageWidth));
  }
  xcb_flush(c);

  // Start once the window is on the screen.
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    const bool exposed = (event->response_type & 0x7F) == XCB_EXPOSE;
    std::free(event);
    if (exposed) break;
  }

  int x = words.count("full") != 0 ? 0 : windowWidth;
  long long ticks = 0;
  auto tick = [&] {
    const int left = std::max(0, x);
    const int right = std::min(windowWidth, x + imageWidth);
    const int height = std::min(windowHeight, imageHeight);
    if (right > left) {
      xcb_copy_area(c, pixmap, window, gc, static_cast<std::int16_t>(left - x), 0,
                    static_cast<std::int16_t>(left), 0, static_cast<std::uint16_t>(right - left),
                    static_cast<std::uint16_t>(height));
    }
    xcb_flush(c);
    ++ticks;
    if (--x < -imageWidth) x = windowWidth;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
  };
  auto sleep = [interval] {
    if (interval > 0) std::this_thread::sleep_for(std::chrono::milliseconds(interval));
  };

  const long long cpuBefore = CpuMs();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  if (!paced) {
    while (std::chrono::steady_clock::now() < end) {
      tick();
      sleep();
    }
  } else {
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::atomic<bool> stop{false};
    std::thread pacer([&] {
      while (!stop.load()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
        sleep();
      }
    });
    while (std::chrono::steady_clock::now() < end) {
      pollfd fds[] = {{wake, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
      poll(fds, 2, 100);
      std::uint64_t pending = 0;
      if (read(wake, &pending, sizeof pending) != sizeof pending) pending = 0;
      for (std::uint64_t i = 0; i < pending; ++i) tick();
    }
    stop.store(true);
    pacer.join();
    close(wake);
  }
  std::printf("ticks %lld cpu_ms %lld\n", ticks, CpuMs() - cpuBefore);
  xcb_disconnect(c);
  return 0;
}
