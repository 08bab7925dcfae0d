// raw_shaped: the least a transparent caption window's tick can cost without a compositor,
// for comparison with draw.
//
//   raw_shaped WINDOW_WIDTH WINDOW_HEIGHT INTERVAL_MS SECONDS TEXT_FILE FONT_NAME FONT_SIZE
//              [frame-only] [full]
//
// Renders the first line of TEXT_FILE as the caption window does (black on a white key,
// no antialiasing), uploads it into server-side pixmaps of at most 32,767 pixels a side
// with key pixels alpha 0, and works out the X Shape region of its non-key pixels once.
// Then a pacing thread wakes the main thread through an eventfd every INTERVAL_MS, and
// each wake-up moves the image one pixel left. At most once per 16 ms (one display refresh)
// the newest position is sent, in one flush: the outermost window (the window manager's
// frame, or the window) emptied, one ShapeOffset of the region the server holds on an
// unmapped child window (set anew around the window only when the image has moved by the
// window's width), that region set on the window and the frame, and one copy from each
// pixmap the window shows. Prints "ticks N cpu_ms M image W H" (its own CPU time).
//
// "frame-only" leaves the window itself unshaped and shapes only the window manager's
// frame, so that the manager has no shape change to copy; cheaper, but a caption window
// cannot work so: the manager copies the window's shape onto its frame whenever it resizes
// it, and the whole window would show until the next frame.
//
// The line comes in from the right edge, as a caption window's does; with "full" it starts
// at the left edge, so that it fills the window from the first tick on.
#include <QGuiApplication>
#include <QImage>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "raw_window.h"
#include "text_render.h"
#include "x_connection.h"

namespace {

using namespace zentaline::bench;

struct Tile {
  xcb_pixmap_t pixmap;
  int x, width, height;
};

// One rectangle per run of non-key pixels and row band (rows with the same runs merged).
struct Rect {
  int x, y, width, height;
};

}  // namespace

int main(int argc, char** argv) {
  std::set<std::string> words;
  if (argc < 8 || !OptionWords(argc, argv, 7, {"frame-only", "full"}, words)) {
    std::fprintf(stderr,
                 "usage: raw_shaped WW WH INTERVAL_MS SECONDS TEXT_FILE FONT_NAME FONT_SIZE "
                 "[frame-only] [full]\n");
    return 2;
  }
  const bool frameOnly = words.count("frame-only") != 0;
  const int windowWidth = std::atoi(argv[1]);
  const int windowHeight = std::atoi(argv[2]);
  const int interval = std::atoi(argv[3]);
  const int seconds = std::atoi(argv[4]);
  std::string line;
  {
    std::ifstream in(argv[5], std::ios::binary);
    std::getline(in, line);
  }
  if (windowWidth <= 0 || windowHeight <= 0 || line.empty()) {
    std::fprintf(stderr, "raw_shaped: sizes must be positive and the text file not empty\n");
    return 2;
  }

  // Rendering only; the window is our own xcb connection's.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const zentaline::FontSpec font{argv[6], std::atoi(argv[7]), 0x000000, 0};
  zentaline::RenderOptions options;
  options.noAntialias = true;
  QImage image =
      zentaline::RenderText(font, 0xFFFFFF, {line}, 0, 0, 96.0, options).image.convertToFormat(QImage::Format_RGB32);
  const int imageWidth = image.width();
  const int imageHeight = image.height();

  std::vector<Rect> mask;
  {
    std::vector<Rect> previous;
    std::size_t bandStart = 0;
    for (int y = 0; y < imageHeight; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      std::vector<Rect> runs;
      for (int x = 0; x < imageWidth;) {
        if ((row[x] & 0xFFFFFF) == 0xFFFFFF) {
          ++x;
          continue;
        }
        const int from = x;
        while (x < imageWidth && (row[x] & 0xFFFFFF) != 0xFFFFFF) ++x;
        runs.push_back({from, y, x - from, 1});
      }
      bool same = y > 0 && runs.size() == previous.size();
      for (std::size_t i = 0; same && i < runs.size(); ++i)
        same = runs[i].x == previous[i].x && runs[i].width == previous[i].width;
      if (same) {
        for (std::size_t i = bandStart; i < mask.size(); ++i) ++mask[i].height;
      } else {
        bandStart = mask.size();
        mask.insert(mask.end(), runs.begin(), runs.end());
      }
      previous = std::move(runs);
    }
  }

  RawWindow raw;
  const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  const std::uint32_t quietEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  if (!OpenRawWindow("raw_shaped", 0, 100, windowWidth, windowHeight, XCB_CW_BACK_PIXMAP,
                     XCB_BACK_PIXMAP_NONE, events, raw)) {
    return 1;
  }
  xcb_connection_t* c = raw.c;
  xcb_screen_t* screen = raw.screen;
  const xcb_window_t window = raw.window;
  const std::uint8_t depth = raw.depth;
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                       window, 0, 0, 0, nullptr);
  // Borderless, as a caption window is (Motif hints: decorations 0).
  const xcb_atom_t motif = zentaline::platform::InternAtom(c, "_MOTIF_WM_HINTS");
  const std::uint32_t hints[] = {2, 0, 0, 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motif, motif, 32, 5, hints);
  xcb_map_window(c, window);

  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  std::vector<Tile> tiles;
  for (int x0 = 0; x0 < imageWidth; x0 += 32767) {
    Tile tile{xcb_generate_id(c), x0, std::min(32767, imageWidth - x0), imageHeight};
    xcb_create_pixmap(c, depth, tile.pixmap, window, static_cast<std::uint16_t>(tile.width),
                      static_cast<std::uint16_t>(tile.height));
    std::vector<std::uint32_t> row(static_cast<std::size_t>(tile.width));
    for (int y = 0; y < imageHeight; ++y) {
      const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)) + x0;
      for (int x = 0; x < tile.width; ++x)
        row[x] = (in[x] & 0xFFFFFF) == 0xFFFFFF ? 0 : (0xFF000000u | in[x]);
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, tile.pixmap, gc,
                    static_cast<std::uint16_t>(tile.width), 1, 0, static_cast<std::int16_t>(y), 0,
                    depth, static_cast<std::uint32_t>(tile.width * 4),
                    reinterpret_cast<const std::uint8_t*>(row.data()));
    }
    tiles.push_back(tile);
  }
  image = QImage();
  xcb_flush(c);

  // Start once the window is mapped; by then the window manager has framed it.
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
    std::free(event);
    if (mapped) break;
  }
  xcb_window_t frame = 0;
  int frameX = 0, frameY = 0;
  if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)) {
    if (tree->parent != screen->root) {
      if (auto* at = xcb_translate_coordinates_reply(
              c, xcb_translate_coordinates(c, window, tree->parent, 0, 0), nullptr)) {
        frame = tree->parent;
        frameX = at->dst_x;
        frameY = at->dst_y;
        std::free(at);
      }
    }
    std::free(tree);
  }

  // The region lives on an unmapped child window, where moving it costs the server no clip
  // work; each frame copies it onto the window (and frame) that show it.
  const xcb_window_t holder = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, holder, window, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_window_t outer = frame != 0 ? frame : window;
  if (frame != 0 && frameOnly)
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);

  int x = words.count("full") != 0 ? 0 : windowWidth;
  int setAt = 0, shapeAt = 0;
  bool shapeSet = false;
  std::vector<xcb_rectangle_t> rects;
  auto setShape = [&] {
    // First a rectangle far above the window: the server tests a shaped window against its
    // parent's clip one rectangle at a time until the answer is mixed, and one outside
    // makes it mixed at once.
    rects.assign(1, {0, -32000, 1, 1});
    const int left = -windowWidth - x, right = 2 * windowWidth - x;
    for (const Rect& r : mask) {
      const int from = std::max(r.x, left), to = std::min(r.x + r.width, right);
      if (to > from)
        rects.push_back({static_cast<std::int16_t>(from + x), static_cast<std::int16_t>(r.y),
                         static_cast<std::uint16_t>(to - from), static_cast<std::uint16_t>(r.height)});
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                         holder, 0, 0, static_cast<std::uint32_t>(rects.size()), rects.data());
    setAt = shapeAt = x;
    shapeSet = true;
  };
  long long ticks = 0;
  auto lastFrame = std::chrono::steady_clock::now() - std::chrono::milliseconds(16);
  auto tick = [&] {
    ++ticks;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFrame < std::chrono::milliseconds(16)) {
      if (--x < -imageWidth) x = windowWidth;
      return;
    }
    lastFrame = now;
    // Emptied first, the outermost window gives back what it covered while its parent's
    // clip is one rectangle; the server paints that back per rectangle of the clip.
    // Exposes of the outline, which the copy fills anyway, are not asked for meanwhile.
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &quietEvents);
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                         outer, 0, 0, 0, nullptr);
    if (!shapeSet || setAt - x >= windowWidth || x > setAt) {
      setShape();
    } else if (x != shapeAt) {
      xcb_shape_offset(c, XCB_SHAPE_SK_BOUNDING, holder, static_cast<std::int16_t>(x - shapeAt), 0);
      shapeAt = x;
    }
    if (frame == 0 || !frameOnly)
      xcb_shape_combine(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_BOUNDING, window,
                        0, 0, holder);
    if (frame != 0)
      xcb_shape_combine(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_BOUNDING, frame,
                        static_cast<std::int16_t>(frameX), static_cast<std::int16_t>(frameY), holder);
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &events);
    for (const Tile& tile : tiles) {
      const int left = std::max(0, x + tile.x);
      const int right = std::min(windowWidth, x + tile.x + tile.width);
      if (right > left)
        xcb_copy_area(c, tile.pixmap, window, gc, static_cast<std::int16_t>(left - x - tile.x), 0,
                      static_cast<std::int16_t>(left), 0, static_cast<std::uint16_t>(right - left),
                      static_cast<std::uint16_t>(std::min(windowHeight, imageHeight)));
    }
    xcb_flush(c);
    if (--x < -imageWidth) x = windowWidth;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
  };

  const long long cpuBefore = CpuMs();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::atomic<bool> stop{false};
  std::thread pacer([&] {
    while (!stop.load()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
      if (interval > 0) std::this_thread::sleep_for(std::chrono::milliseconds(interval));
    }
  });
  while (std::chrono::steady_clock::now() < end) {
    pollfd fds[] = {{wake, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    poll(fds, 2, 100);
    std::uint64_t pending = 0;
    if (read(wake, &pending, sizeof pending) != sizeof pending) pending = 0;
    for (std::uint64_t i = 0; i < pending; ++i) tick();
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
  }
  stop.store(true);
  pacer.join();
  close(wake);
  std::printf("ticks %lld cpu_ms %lld image %d %d\n", ticks, CpuMs() - cpuBefore, imageWidth,
              imageHeight);
  xcb_disconnect(c);
  return 0;
}
