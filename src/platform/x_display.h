#pragma once

#include <xcb/xcb.h>

#include <string>

namespace zentaline::platform {

// Whether Qt's xcb platform will find its display: empty when the X display named by
// DISPLAY opens, else one line saying why not. Qt itself aborts the program then; the
// programs ask first and end with that line.
std::string XDisplayProblem();

// True when the program is to run on Qt's xcb platform (QT_QPA_PLATFORM empty or "xcb",
// with or without options), where XDisplayProblem applies.
bool UsesXcbPlatform();

// The X connection of the running QGuiApplication on the xcb platform; nullptr without one.
xcb_connection_t* ApplicationConnection();

// The end of the application's X connection (the server gone) prints one line and exits 1,
// whichever notices it first: Qt's event reader, or Xlib, on which Qt's connection is built
// and which notices it when Qt flushes at the end of a pass of the event loop. Call once the
// application object exists; without an X connection it does nothing.
void ReportConnectionLossInOneLine();

}  // namespace zentaline::platform
