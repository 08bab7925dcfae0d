// x_root_grid: paints the desktop background of $DISPLAY with a grid of #2040c0 lines every
// 8 pixels (rows and columns 0, 8, 16, ...) on #e0c020.
//
//   x_root_grid
//
// The tile becomes the root window's background and is announced in _XROOTPMAP_ID and
// ESETROOT_PMAP_ID, where compositors such as xcompmgr take the desktop picture from, so
// that the grid shows through transparent windows with and without a compositor. The tile
// is kept by the server after this tool ends.
#include <xcb/xcb.h>

#include "x_connection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

using zentaline::platform::InternAtom;
using zentaline::platform::ScreenOf;

bool Pixel(xcb_connection_t* c, xcb_colormap_t colormap, uint16_t r, uint16_t g, uint16_t b,
           uint32_t* pixel) {
  xcb_alloc_color_reply_t* reply = xcb_alloc_color_reply(
      c, xcb_alloc_color(c, colormap, r * 257, g * 257, b * 257), nullptr);
  if (!reply) return false;
  *pixel = reply->pixel;
  std::free(reply);
  return true;
}

}  // namespace

int main() {
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "x_root_grid: cannot connect to the X display\n");
    xcb_disconnect(c);
    return 1;
  }
  xcb_screen_t* screen = ScreenOf(c, screenNumber);

  uint32_t line = 0;
  uint32_t background = 0;
  if (!Pixel(c, screen->default_colormap, 0x20, 0x40, 0xc0, &line) ||
      !Pixel(c, screen->default_colormap, 0xe0, 0xc0, 0x20, &background)) {
    std::fprintf(stderr, "x_root_grid: cannot allocate the colours\n");
    xcb_disconnect(c);
    return 1;
  }

  const xcb_pixmap_t tile = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, tile, screen->root, 8, 8);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, tile, XCB_GC_FOREGROUND, &background);
  const xcb_rectangle_t all{0, 0, 8, 8};
  xcb_poly_fill_rectangle(c, tile, gc, 1, &all);
  xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &line);
  const xcb_rectangle_t lines[] = {{0, 0, 8, 1}, {0, 0, 1, 8}};
  xcb_poly_fill_rectangle(c, tile, gc, 2, lines);
  xcb_free_gc(c, gc);

  xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &tile);
  xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, InternAtom(c, name),
                        XCB_ATOM_PIXMAP, 32, 1, &tile);
  // The tile must outlive this connection: the root background and the compositor use it.
  xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  const bool broken = xcb_connection_has_error(c) != 0;
  xcb_disconnect(c);
  return broken ? 1 : 0;
}
