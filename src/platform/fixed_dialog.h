#pragma once

#include <Qt>

class QWidget;

namespace zentaline::platform {

// The frame of a fixed-size dialog: a title and a close button, nothing to minimise or
// maximise. It is kept on top, so that caption windows kept on top never cover it.
inline constexpr Qt::WindowFlags kFixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
    Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint;

// Keeps a dialog that is not yet shown on top (_NET_WM_STATE_ABOVE), as kFixedDialogFlags
// does, so that caption windows kept on top never cover it: it is shown after them, and
// the window manager puts the later one of a layer above.
void KeepAboveCaptions(QWidget* dialog);

// Keeps `dialog` from staying minimised: some window managers (openbox) offer minimise on
// every frame whatever the window asks for, and a dialog of a program without taskbar
// buttons has nothing to come back by; a modal one (a chooser, an error box) would block
// the rest of the program as well. When it is minimised it is shown again at once.
void KeepUnminimized(QWidget* dialog);

// Shows `dialog` restored from any minimised state, raised and activated.
void ShowInFront(QWidget* dialog);

}  // namespace zentaline::platform
