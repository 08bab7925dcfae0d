#pragma once

namespace zentaline::controller {

// Makes every window of the controller look like a Japanese program, whatever the locale:
// the proportional Japanese UI face "MS UI Gothic" (through its substitute) for menus,
// boxes and dialogs, and Japanese texts in Qt's own dialogs and buttons (the colour
// chooser, message boxes, edit menus), from Qt's Japanese translation where it is
// installed and from our own texts for what it lacks. Call once, after the application
// object exists.
void InstallJapaneseUi();

}  // namespace zentaline::controller
