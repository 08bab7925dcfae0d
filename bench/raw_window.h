#pragma once

// What the raw xcb loops of the tick benchmark share: a connection, a window with the
// visual draw uses (32 bits when the screen has one), and the process's own CPU time.
#include <xcb/xcb.h>

#include "x_connection.h"

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>

namespace zentaline::bench {

struct RawWindow {
  xcb_connection_t* c = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_window_t window = 0;
  std::uint8_t depth = 24;
};

inline xcb_visualtype_t* FindVisual(xcb_screen_t* screen, std::uint8_t depth) {
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    if (d.data->depth != depth) continue;
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return v.data;
  }
  return nullptr;
}

// Connects to the display and creates (does not map) a window at (x, y) with the given
// background (`backMask` is XCB_CW_BACK_PIXEL or XCB_CW_BACK_PIXMAP) and event mask.
// False, after saying so as `program`, when there is no display.
inline bool OpenRawWindow(const char* program, int x, int y, int width, int height,
                          std::uint32_t backMask, std::uint32_t back, std::uint32_t events,
                          RawWindow& out) {
  int screenNumber = 0;
  out.c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(out.c)) {
    std::fprintf(stderr, "%s: no display\n", program);
    return false;
  }
  out.screen = zentaline::platform::ScreenOf(out.c, screenNumber);
  out.depth = 32;
  xcb_visualtype_t* visual = FindVisual(out.screen, out.depth);
  if (visual == nullptr) {
    out.depth = out.screen->root_depth;
    visual = FindVisual(out.screen, out.depth);
  }
  const xcb_colormap_t colormap = xcb_generate_id(out.c);
  xcb_create_colormap(out.c, XCB_COLORMAP_ALLOC_NONE, colormap, out.screen->root,
                      visual->visual_id);
  out.window = xcb_generate_id(out.c);
  const std::uint32_t values[] = {back, 0, events, colormap};
  xcb_create_window(out.c, out.depth, out.window, out.screen->root, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    visual->visual_id,
                    backMask | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
  return true;
}

// The words after the first `fixed` arguments, each one of `allowed`; false when another
// word is there.
inline bool OptionWords(int argc, char** argv, int fixed,
                        std::initializer_list<const char*> allowed, std::set<std::string>& out) {
  for (int i = fixed + 1; i < argc; ++i) {
    bool known = false;
    for (const char* word : allowed) known = known || std::string(word) == argv[i];
    if (!known) return false;
    out.insert(argv[i]);
  }
  return true;
}

inline long long CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

}  // namespace zentaline::bench
