#pragma once

#include <Qt>

class QWidget;

namespace zentaline::platform {

// The frame of a fixed-size dialog: a title and a close button, nothing to minimise or
// maximise.
inline constexpr Qt::WindowFlags kFixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
    Qt::MSWindowsFixedSizeDialogHint;

// Keeps `dialog` from staying minimised: some window managers (openbox) offer minimise on
// every frame whatever the window asks for, and a dialog of a program without taskbar
// buttons has nothing to come back by; a modal one (a chooser, an error box) would block
// the rest of the program as well. When it is minimised it is shown again at once.
void KeepUnminimized(QWidget* dialog);

// Shows `dialog` restored from any minimised state, raised and activated.
void ShowInFront(QWidget* dialog);

}  // namespace zentaline::platform
