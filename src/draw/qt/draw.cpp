// Entry point of the caption window program: `draw <window number>`.

#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "application.h"
#include "caption_surface_wayland.h"
#include "caption_widget.h"
#include "termination_signals.h"
#include "wayland_display.h"
#include "x_display.h"

namespace {

const QString kTitle = QStringLiteral("Zentaline Draw");
const char kNoWindowNumber[] = "このアプリケーションは単独で動作させる事はできません。";

// The face: ZENTALINE_DRAW_FACE=x11|wayland forces one; otherwise the Wayland face where
// WAYLAND_DISPLAY names a compositor with the layer shell, the X11 face everywhere else.
// Sets `wayland` for the Wayland face; false when the forced face cannot run.
bool ChooseFace(std::unique_ptr<zentaline::WaylandDisplay>& wayland) {
  const char* forced = std::getenv("ZENTALINE_DRAW_FACE");
  const std::string face = forced != nullptr ? forced : "";
  if (face == "x11") return true;
  if (!face.empty() && face != "wayland") {
    std::fprintf(stderr, "draw: ZENTALINE_DRAW_FACE is '%s'; it takes x11 or wayland\n", face.c_str());
    return false;
  }
  const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  if (face.empty() && (waylandDisplay == nullptr || *waylandDisplay == '\0')) return true;
  std::string problem;
  wayland = zentaline::WaylandDisplay::Connect(problem);
  if (wayland == nullptr && face == "wayland") {
    std::fprintf(stderr, "draw: %s\n", problem.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<zentaline::WaylandDisplay> wayland;
  if (!ChooseFace(wayland)) return 1;
  // The X11 face runs on Qt's X11 platform (through XWayland on a Wayland desktop); the
  // Wayland face draws its own surface and takes of Qt only the renderer and the event
  // loop. Settings are device pixels, so none of Qt's scaling applies, whatever a desktop
  // puts into the environment.
  if (wayland != nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  else
    setenv("QT_QPA_PLATFORM", "xcb", 0);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  for (const char* scale : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                            "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_DEVICE_PIXEL_RATIO"})
    unsetenv(scale);

  if (wayland == nullptr && zentaline::platform::UsesXcbPlatform()) {
    if (const std::string problem = zentaline::platform::XDisplayProblem(); !problem.empty()) {
      std::fprintf(stderr, "draw: %s\n", problem.c_str());
      return 1;
    }
  }

  // Taken before Qt removes the arguments it knows ("-style", ...) from argv.
  const std::string windowNumber = argc > 1 ? argv[1] : "";

  zentaline::platform::Application application(argc, argv, kTitle);
  application.setQuitOnLastWindowClosed(false);

  if (windowNumber.empty()) {
    // The offscreen platform shows no box: the line on standard error is all there is.
    std::fprintf(stderr, "draw: %s\n", kNoWindowNumber);
    if (wayland != nullptr) return 1;
    QMessageBox box(QMessageBox::NoIcon, kTitle, QString::fromUtf8(kNoWindowNumber),
                    QMessageBox::Ok);
    box.exec();
    return 1;
  }

  if (wayland != nullptr) {
    std::unique_ptr<zentaline::CaptionSurfaceWayland> form;
    try {
      form = std::make_unique<zentaline::CaptionSurfaceWayland>(windowNumber, std::move(wayland));
      zentaline::CaptionSurfaceWayland* window = form.get();
      zentaline::platform::RouteTerminationSignals([window](int) { window->Close(); });
      if (!window->Finished()) window->Show();
    } catch (...) {
      zentaline::platform::ShowCurrentException(kTitle);
      return 0;
    }
    if (form->Finished()) return 0;
    application.exec();
    return 0;
  }

  std::unique_ptr<zentaline::CaptionWidget> form;
  try {
    form = std::make_unique<zentaline::CaptionWidget>(windowNumber);
    zentaline::CaptionWidget* window = form.get();
    zentaline::platform::RouteTerminationSignals([window](int) { window->close(); });
    if (!window->Finished()) window->show();
  } catch (...) {
    zentaline::platform::ShowCurrentException(kTitle);
    return 0;
  }
  // Closed already, while a message box of the start-up was open.
  if (form->Finished()) return 0;
  application.exec();
  return 0;
}
