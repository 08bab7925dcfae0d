#pragma once

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control_message_dbus.h"
#include "control_message_x11.h"
#include "frame_source.h"
#include "hit_test.h"
#include "qt_ui_services.h"
#include "main.h"
#include "shm_buffers.h"
#include "wayland_display.h"

struct wl_callback;
struct wl_output;
struct wl_surface;
struct wp_viewport;
struct zwlr_layer_surface_v1;

namespace zentaline {

// The caption window's Wayland face: a layer surface anchored to the top-left corner of
// the output that holds the window, its margins the window's place on that output. It
// owns the form and turns events into calls on it; the compositor's frame callbacks pace
// the commits (at most one a frame), and the image is drawn by the Qt face's renderer into
// shared-memory buffers, or, where the compositor crops buffers and the image covers the
// window, each frame is a crop of the image's own buffer. The overlay layer keeps the window above all others
// (stayontop=1), the bottom layer lets them cover it; it never takes the keyboard and is
// no toplevel. Control codes come from the X root where an X display answers, from the
// session bus where none does (the controller sends both).
class CaptionSurfaceWayland final : public QObject, private CaptionSurface, private PointerListener {
 public:
  // `windowNumber`: the first argument, not empty. Runs FormCreate before it returns.
  CaptionSurfaceWayland(std::string windowNumber, std::unique_ptr<WaylandDisplay> display);
  ~CaptionSurfaceWayland() override;

  bool Finished() const { return m_form->Finished(); }
  // Shows the window: the form's first show, the layer surface mapped, then the load
  // errors.
  void Show();
  // The window's close path, as a close from outside asks for it.
  void Close() { RequestClose(); }

  bool event(QEvent* event) override;

 private:
  // CaptionSurface
  void SetStayOnTop(bool on) override;
  void SetWindowColor(std::uint32_t color) override;
  void SetTransparent(bool on, std::uint32_t key) override;
  SavedGeometry::Rect Geometry() const override { return m_geometry; }
  SavedGeometry::Rect ClientArea() const override {
    return {0, 0, m_geometry.width, m_geometry.height};
  }
  std::optional<SavedGeometry::Rect> RequestGeometry(const GeometryRequest& request) override;
  GeometryLimits Limits() const override;
  std::int32_t VirtualDesktopWidth() const override;
  double Dpi() const override;
  std::vector<SavedGeometry::Rect> Monitors() const override { return m_display->OutputRects(); }
  // The compositor tells of every change of outputs.
  void CheckMonitors() override {}
  void SetClickThrough(bool on) override;
  // A layer surface has no resize of the compositor's; the face's own drag goes through
  // the form, which keeps to the minimum.
  void SetMinimumWidth(std::int32_t) override {}
  RenderedImage Render(const RenderRequest& request) override;
  void Present(std::int32_t x, std::int32_t y) override;
  void DropImage() override;
  bool PostTick() override;
  std::shared_ptr<UiThread> UiLoop() override { return m_uiThread; }
  std::unique_ptr<UiTimer> MakeTimer(std::function<void()> timeout) override;
  void Later(std::function<void()> task) override { m_uiThread->Post(std::move(task)); }
  std::shared_ptr<FrameSource> Frames() override;
  bool FrameVisible() const override { return m_surface != nullptr && m_configured; }
  void RequestClose() override;
  void EndProgram() override;
  void ShowError(const std::string& message) override;
  void ShowCurrentException() override;
  void SaveTickReport(const std::string& report) override;

  // PointerListener
  void PointerEnter(std::uint32_t serial, double x, double y) override;
  void PointerLeave() override {}
  void PointerMotion(double x, double y) override;
  void PointerButton(std::uint32_t button, bool pressed) override;

  // Where the window goes for `rect`: the output and margins; remembers the output.
  SavedGeometry::Rect Place(const SavedGeometry::Rect& rect);
  // The output the place is on; nullptr when there is none.
  wl_output* OutputOfPlace() const;
  void MapSurface();
  void UnmapSurface();
  // The layer surface's state for the current geometry, applied with the next commit.
  void SendLayerState();
  void SendInputRegion();
  void OnConfigure(std::uint32_t serial, std::uint32_t width, std::uint32_t height);
  void OnClosed();
  // A new frame is wanted: committed now, or at the next frame callback.
  void ScheduleCommit();
  // State that is no frame (the input region) goes to the compositor at once, also while a
  // frame waits for the callback: it is the window's before the change counts as done (a
  // control code's count in the tick report), as the X11 face's input shape is.
  void CommitStateNow();
  // The frame callback came: the compositor is ready for the next frame. A smooth window's
  // pacing thread learns of it (its steps and one present follow); the pending present, if
  // any, is committed.
  void OnFrameDone(std::uint32_t timeMs);
  // Where no frame callback comes (nothing committed, or the compositor withholds them from
  // a hidden surface), frames of the default period stand in for them, the first two
  // periods after the last frame.
  void ArmFrameFallback(std::int64_t afterNs);
  void FrameFallback();
  void CommitFrame();
  // The commit of what is pending; a new place among it is followed by a sync that tells when
  // the compositor has taken it.
  void CommitSurface();
  // The frame as a crop of the image's own buffer, when the image covers the whole window
  // at its place and the compositor crops (wp_viewporter): nothing is copied.
  bool CommitCrop();
  void ClearCrop();
  // The compositor has taken every request up to a commit that put the window at
  // `origin`: the pointer events it sends from now on are relative to that place.
  void OnOriginTaken(wl_callback* sync, SavedGeometry::Rect origin);
  void DispatchWayland();
  void WatchXControl();
  void ReadXControl();
  void UpdateCursor(double x, double y);

  struct Listeners;

  std::unique_ptr<WaylandDisplay> m_display;
  std::shared_ptr<UiThread> m_uiThread;
  std::unique_ptr<TFM_Main> m_form;
  std::unique_ptr<QSocketNotifier> m_waylandNotifier;
  ShmBuffers m_buffers;
  // The image in buffers of its own, for frames the compositor crops out of it.
  ShmBuffers m_imageBuffers;
  ShmBuffers::Buffer* m_imageBuffer = nullptr;
  // The image's buffer is the surface's since the last rendering.
  bool m_imageAttached = false;

  wl_surface* m_surface = nullptr;
  zwlr_layer_surface_v1* m_layerSurface = nullptr;
  wp_viewport* m_viewport = nullptr;
  // The surface shows a crop of the image's buffer.
  bool m_cropping = false;
  wl_callback* m_frameCallback = nullptr;
  wl_output* m_surfaceOutput = nullptr;
  bool m_configured = false;
  bool m_frameWanted = false;
  bool m_shown = false;
  bool m_closing = false;
  // The layer state changed since the last commit.
  bool m_layerStateSent = false;
  // Where the compositor has the surface as it sends pointer events, and the syncs that
  // tell when it takes the places committed since.
  SavedGeometry::Rect m_eventOrigin;
  std::vector<std::pair<wl_callback*, SavedGeometry::Rect>> m_originSyncs;

  // Where the window was last asked to stand, where it stands in the layout (on the nearest
  // output when the place is on none), and the output and margins that put it there.
  SavedGeometry::Rect m_asked;
  SavedGeometry::Rect m_geometry;
  std::size_t m_output = 0;
  std::int32_t m_marginLeft = 0;
  std::int32_t m_marginTop = 0;

  bool m_stayOnTop = false;
  // The pointer passes through to what lies beneath: an empty input region.
  bool m_clickThrough = false;
  bool m_transparent = false;
  std::uint32_t m_windowColor = 0;
  QImage m_image;
  std::int32_t m_imageX = 0;
  std::int32_t m_imageY = 0;

  QtTickQueue m_ticks{this};

  // The display's frames for a smooth window: the compositor's frame callbacks, and a
  // timer where none comes.
  std::shared_ptr<NotifiedFrameSource> m_frames;
  std::unique_ptr<QTimer> m_frameFallback;

  // The pointer: where it is on the surface, and a move or resize under way.
  std::uint32_t m_pointerSerial = 0;
  double m_pointerX = 0;
  double m_pointerY = 0;
  const char* m_cursorName = nullptr;
  struct Drag {
    HitCode code = HTCAPTION;
    // The pointer and the window in layout coordinates when the button went down.
    double startX = 0, startY = 0;
    SavedGeometry::Rect startGeometry;
  };
  std::optional<Drag> m_drag;

  // The X root broadcast of control codes, where an X display exists.
  xcb_connection_t* m_xConnection = nullptr;
  std::unique_ptr<platform::ControlChannel> m_xControl;
  std::unique_ptr<QSocketNotifier> m_xNotifier;
  std::unique_ptr<platform::SessionBusControlReceiver> m_busControl;
};

}  // namespace zentaline
