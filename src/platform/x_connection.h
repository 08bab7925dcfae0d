#pragma once

#include <xcb/xcb.h>

namespace zentaline::platform {

// What every X client of ours sets up on its connection: the screen it works on, that
// screen's root window and the atoms it names. Plain xcb: the connection is the caller's.

// The screen named by $DISPLAY, as for any X client; 0 when it names none.
int DefaultScreenNumber();
// Screen `screenNumber` (the last screen when the display has fewer); throws when the
// display has no screen.
xcb_screen_t* ScreenOf(xcb_connection_t* connection, int screenNumber);
// That screen's root window.
xcb_window_t RootOf(xcb_connection_t* connection, int screenNumber);
// The number of the screen whose root window is `root`; 0 when none is.
int ScreenNumberOf(xcb_connection_t* connection, xcb_window_t root);
// The atom named `name`, interned (one round trip); XCB_ATOM_NONE when the server gives no
// answer.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name);
// The window that owns `selection` (a window manager's WM_Sn, a compositor's _NET_WM_CM_Sn);
// XCB_NONE when nobody does or the server gives no answer.
xcb_window_t SelectionOwner(xcb_connection_t* connection, xcb_atom_t selection);

}  // namespace zentaline::platform
