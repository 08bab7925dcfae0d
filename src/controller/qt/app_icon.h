#pragma once

#include <QIcon>

namespace zentaline::controller {

// The program's icon, drawn at start: a blue tile with a yellow ticker band carrying a
// "Z". Used by the tray icon and the about box.
QIcon ProgramIcon();

}  // namespace zentaline::controller
