#pragma once

// The headless sway desktop that scripts/wayland-desktop runs a test in, as the tests look
// at it: screenshots of the layout (grim) and the compositor's tree of windows (swaymsg).

#include <sys/types.h>

#include <QImage>
#include <QRect>
#include <QRgb>

#include <optional>
#include <string>
#include <vector>

namespace zentaline::test {

// The desktop's background, wherever no surface covers it.
inline constexpr QRgb kWaylandBackground = qRgb(0xe0, 0xc0, 0x20);

// The whole layout as the compositor shows it (all outputs, in layout coordinates); a null
// image when grim fails.
QImage WaylandShot();
// The process ids of every window in the compositor's tree (toplevels, on any workspace).
std::vector<pid_t> WaylandTreePids();
// The active outputs' rectangles in the layout, as the compositor has them.
std::vector<QRect> WaylandOutputs();
// Where the compositor has the window titled `title` in the layout; nothing when its tree
// holds none.
std::optional<QRect> WaylandTreeRect(const std::string& title);

// The bounding box of the pixels for which `keep` holds; nothing when there is none.
std::optional<QRect> PixelBox(const QImage& image, const QRect& within, bool (*keep)(QRgb));
int CountColor(const QImage& image, const QRect& within, QRgb color);

}  // namespace zentaline::test
