#pragma once

#include <QIcon>

namespace zentaline::controller {

// The program's icon, drawn at start: a blue tile with a yellow ticker band carrying a
// "Z". Used by the tray icon and the about box.
QIcon ProgramIcon();

// The same picture, also at 128 and 256 pixels: the menu entry's icon, which menus and
// software centres show large.
QIcon MenuEntryIcon();

}  // namespace zentaline::controller
