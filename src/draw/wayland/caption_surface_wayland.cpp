#include "caption_surface_wayland.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "application.h"
#include "output_placement.h"
#include "qt_ui_services.h"
#include "settings_path.h"
#include "text.h"
#include "text_render.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "x_connection.h"

namespace zentaline {
namespace {

// The left button's code (linux/input-event-codes.h).
constexpr std::uint32_t kLeftButton = 0x110;
// The range a layer surface's margins and size take (as on X11).
constexpr std::int32_t kMinCoordinate = -32768;
constexpr std::int32_t kMaxCoordinate = 32767;

const char* CursorFor(HitCode code) {
  switch (code) {
    case HTLEFT:
    case HTRIGHT:
      return "sb_h_double_arrow";
    case HTTOP:
    case HTBOTTOM:
      return "sb_v_double_arrow";
    case HTCAPTION:
      break;
  }
  return "left_ptr";
}

QColor Opaque(std::uint32_t color) {
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

}  // namespace

struct CaptionSurfaceWayland::Listeners {
  static CaptionSurfaceWayland* Of(void* data) { return static_cast<CaptionSurfaceWayland*>(data); }

  static void Configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial,
                        std::uint32_t width, std::uint32_t height) {
    Of(data)->OnConfigure(serial, width, height);
  }
  static void Closed(void* data, zwlr_layer_surface_v1*) { Of(data)->OnClosed(); }
  static constexpr zwlr_layer_surface_v1_listener kLayerSurface = {.configure = Configure,
                                                                   .closed = Closed};

  static void FrameDone(void* data, wl_callback*, std::uint32_t timeMs) {
    Of(data)->OnFrameDone(timeMs);
  }
  static constexpr wl_callback_listener kFrame = {.done = FrameDone};

  static void SyncDone(void* data, wl_callback* sync, std::uint32_t) {
    CaptionSurfaceWayland* self = Of(data);
    for (const auto& [callback, origin] : self->m_originSyncs) {
      if (callback == sync) {
        self->OnOriginTaken(sync, origin);
        return;
      }
    }
  }
  static constexpr wl_callback_listener kSync = {.done = SyncDone};
};

CaptionSurfaceWayland::CaptionSurfaceWayland(std::string windowNumber,
                                             std::unique_ptr<WaylandDisplay> display)
    : m_display(std::move(display)),
      m_uiThread(std::make_shared<QtUiThread>(this)),
      m_buffers(m_display->Shm(), [this] {
        if (m_frameWanted && m_frameCallback == nullptr) CommitFrame();
      }),
      m_imageBuffers(m_display->Shm(), [] {}) {
  m_geometry = kCaptionLayout;
  m_asked = kCaptionLayout;
  m_windowColor = kCaptionLayoutColor;
  m_display->SetPointerListener(this);
  m_display->SetOutputsChanged([this] {
    // The window keeps its place in the layout; the output under it may be another now,
    // and the form's rules for windows off every monitor may move it.
    QTimer::singleShot(0, this, [this, seen = m_geometry] {
      if (m_form->Finished()) return;
      OnClosed();
      m_form->MonitorsChanged(seen);
    });
  });

  m_waylandNotifier = std::make_unique<QSocketNotifier>(m_display->Fd(), QSocketNotifier::Read);
  connect(m_waylandNotifier.get(), &QSocketNotifier::activated, this, [this] { DispatchWayland(); });
  // Before the loop waits: events already read are handled, and whatever the handlers
  // queued goes out.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      wl_display_dispatch_pending(m_display->Display());
      m_display->Flush();
    });
  }

  m_form = std::make_unique<TFM_Main>(std::move(windowNumber), CurrentSettingsFile().path,
                                      static_cast<CaptionSurface&>(*this));
  // Control codes from the X root where an X display answers, else from the session bus.
  WatchXControl();
  if (m_xControl == nullptr) {
    m_busControl = std::make_unique<platform::SessionBusControlReceiver>(
        m_form->SettingsKey(),
        [this](KeyedCode received) { m_form->ControlMessage(received.code, received.key); });
  }
  StartTickReports(this, [this] { m_form->WriteTickReport(); });
  m_form->FormCreate();
}

CaptionSurfaceWayland::~CaptionSurfaceWayland() {
  m_frameFallback.reset();
  m_display->SetPointerListener(nullptr);
  m_display->SetOutputsChanged(nullptr);
  m_form.reset();
  UnmapSurface();
  m_display->Flush();
  m_busControl.reset();
  m_xNotifier.reset();
  m_xControl.reset();
  if (m_xConnection != nullptr) xcb_disconnect(m_xConnection);
}

void CaptionSurfaceWayland::Show() {
  if (m_shown) return;
  m_shown = true;
  m_form->FirstShow();
  if (m_form->Finished()) return;
  MapSurface();
  QTimer::singleShot(0, this, [this] {
    if (!m_form->Finished()) m_form->ShowLoadErrors();
  });
}

void CaptionSurfaceWayland::WatchXControl() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return;
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(connection) != 0) {
    // No X server answers: the codes can only come by the other ways.
    xcb_disconnect(connection);
    return;
  }
  m_xConnection = connection;
  try {
    m_xControl = std::make_unique<platform::ControlChannel>(connection, screen);
    m_xControl->ListenOnRoot();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "draw: no control codes from the X display: %s\n", error.what());
    m_xControl.reset();
    return;
  }
  m_xNotifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                  QSocketNotifier::Read);
  connect(m_xNotifier.get(), &QSocketNotifier::activated, this, [this] { ReadXControl(); });
  ReadXControl();
}

void CaptionSurfaceWayland::ReadXControl() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(m_xConnection)) {
    const std::optional<KeyedCode> received = m_xControl->Decode(event);
    std::free(event);
    if (received) m_form->ControlMessage(received->code, received->key);
    // Once closed, the rest waits for the program's end.
    if (m_form->Finished()) return;
  }
  if (xcb_connection_has_error(m_xConnection) != 0) m_xNotifier->setEnabled(false);
}

void CaptionSurfaceWayland::DispatchWayland() {
  if (!m_display->DispatchPending()) {
    // The compositor is gone: nothing can show the window any more; close as a log-off does.
    std::fputs("draw: the Wayland display closed the connection\n", stderr);
    m_waylandNotifier->setEnabled(false);
    if (!m_form->Finished()) m_form->EndSession();
    return;
  }
  m_display->Flush();
}

bool CaptionSurfaceWayland::PostTick() {
  m_ticks.Post();
  return true;
}

bool CaptionSurfaceWayland::event(QEvent* event) {
  if (m_ticks.Handle(
          event, [this] { return m_form->OutstandingTicks(); }, [this] { m_form->DrawTick(); }))
    return true;
  return QObject::event(event);
}

void CaptionSurfaceWayland::RequestClose() {
  if (m_closing || m_form->Finished()) return;
  m_closing = true;
  m_form->CloseRequested();
  m_closing = false;
}

void CaptionSurfaceWayland::EndProgram() {
  UnmapSurface();
  m_display->Flush();
  QCoreApplication::exit(0);
}

// No window can be shown beside a layer surface drawn on the offscreen platform: the error
// goes to standard error, as the X11 face's box does too.
void CaptionSurfaceWayland::ShowError(const std::string& message) {
  std::fprintf(stderr, "%s\n", platform::ErrorText(message).toLocal8Bit().constData());
  std::fflush(stderr);
}

void CaptionSurfaceWayland::ShowCurrentException() { ShowError(CurrentExceptionMessage()); }

void CaptionSurfaceWayland::SaveTickReport(const std::string& report) {
  SaveTickReportFile(report);
}

std::unique_ptr<UiTimer> CaptionSurfaceWayland::MakeTimer(std::function<void()> timeout) {
  return std::make_unique<QtUiTimer>(std::move(timeout));
}

// Geometry

SavedGeometry::Rect CaptionSurfaceWayland::Place(const SavedGeometry::Rect& rect) {
  const std::optional<OutputPlacement> placement = PlaceOnOutputs(m_display->OutputRects(), rect);
  if (!placement) return rect;
  m_output = placement->output;
  m_marginLeft = placement->marginLeft;
  m_marginTop = placement->marginTop;
  return placement->placed;
}

// Without outputs (all switched off) the compositor chooses one once there is one.
wl_output* CaptionSurfaceWayland::OutputOfPlace() const {
  return m_output < m_display->OutputRects().size() ? m_display->OutputAt(m_output) : nullptr;
}

std::optional<SavedGeometry::Rect> CaptionSurfaceWayland::RequestGeometry(
    const GeometryRequest& request) {
  const std::size_t outputBefore = m_output;
  m_asked = request.rect;
  m_geometry = Place(request.rect);
  if (m_layerSurface != nullptr) {
    if (m_output != outputBefore || OutputOfPlace() != m_surfaceOutput) {
      // A layer surface stays on the output it was made for.
      UnmapSurface();
      MapSurface();
    } else {
      SendLayerState();
      ScheduleCommit();
    }
  }
  return m_geometry;
}

GeometryLimits CaptionSurfaceWayland::Limits() const {
  return {kMinCoordinate, kMaxCoordinate, 1, kMaxCoordinate};
}

std::int32_t CaptionSurfaceWayland::VirtualDesktopWidth() const {
  return LayoutBounds(m_display->OutputRects()).width;
}

double CaptionSurfaceWayland::Dpi() const {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary != nullptr ? primary->logicalDotsPerInch() : 96.0;
}

// Look

void CaptionSurfaceWayland::SetStayOnTop(bool on) {
  if (on == m_stayOnTop) return;
  m_stayOnTop = on;
  if (m_layerSurface == nullptr) return;
  if (zwlr_layer_surface_v1_get_version(m_layerSurface) >=
      ZWLR_LAYER_SURFACE_V1_SET_LAYER_SINCE_VERSION) {
    zwlr_layer_surface_v1_set_layer(m_layerSurface, on ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY
                                                       : ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM);
    ScheduleCommit();
  } else {
    UnmapSurface();
    MapSurface();
  }
}

void CaptionSurfaceWayland::SetClickThrough(bool on) {
  if (on == m_clickThrough) return;
  m_clickThrough = on;
  if (on) m_drag.reset();
  if (m_surface == nullptr) return;
  SendInputRegion();
  CommitStateNow();
}

void CaptionSurfaceWayland::SendInputRegion() {
  if (!m_clickThrough) {
    // The whole surface, as it is by default.
    wl_surface_set_input_region(m_surface, nullptr);
    return;
  }
  wl_region* empty = wl_compositor_create_region(m_display->Compositor());
  wl_surface_set_input_region(m_surface, empty);
  wl_region_destroy(empty);
}

void CaptionSurfaceWayland::SetWindowColor(std::uint32_t color) {
  m_windowColor = color;
  ScheduleCommit();
}

void CaptionSurfaceWayland::SetTransparent(bool on, std::uint32_t key) {
  m_transparent = on;
  m_windowColor = key;
  ScheduleCommit();
}

RenderedImage CaptionSurfaceWayland::Render(const RenderRequest& request) {
  RenderOptions options;
  // The key colour's pixels get alpha 0, and no glyph edge blends into it.
  options.noAntialias = request.transparent;
  options.backColorTransparent = request.transparent;
  RenderResult result = zentaline::RenderText(request.font, request.backColor, request.lines,
                                              request.lineIndex, request.scrollDir, Dpi(), options);
  m_image = std::move(result.image);
  // The image's own buffer, for the frames the compositor crops out of it: within a size
  // every renderer takes as one texture.
  m_imageBuffer = nullptr;
  m_imageAttached = false;
  constexpr int kMaxCropSide = 8192;
  if (m_display->Viewporter() != nullptr && m_image.width() <= kMaxCropSide &&
      m_image.height() <= kMaxCropSide) {
    m_imageBuffer = m_imageBuffers.Next(m_image.width(), m_image.height());
    if (m_imageBuffer != nullptr) {
      QPainter painter(&ShmBuffers::Image(*m_imageBuffer));
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(0, 0, m_image);
    }
  }
  RenderedImage rendered;
  static_cast<RenderMetrics&>(rendered) = result;
  rendered.imageWidth = m_image.width();
  rendered.imageHeight = m_image.height();
  return rendered;
}

void CaptionSurfaceWayland::DropImage() {
  m_image = QImage();
  m_imageBuffer = nullptr;
}

void CaptionSurfaceWayland::Present(std::int32_t x, std::int32_t y) {
  m_imageX = x;
  m_imageY = y;
  ScheduleCommit();
}

// The surface

void CaptionSurfaceWayland::MapSurface() {
  m_geometry = Place(m_asked);
  m_surfaceOutput = OutputOfPlace();
  m_surface = wl_compositor_create_surface(m_display->Compositor());
  m_layerSurface = zwlr_layer_shell_v1_get_layer_surface(
      m_display->LayerShell(), m_surface, m_surfaceOutput,
      m_stayOnTop ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM,
      "zentaline-caption");
  zwlr_layer_surface_v1_add_listener(m_layerSurface, &Listeners::kLayerSurface, this);
  if (m_display->Viewporter() != nullptr)
    m_viewport = wp_viewporter_get_viewport(m_display->Viewporter(), m_surface);
  m_cropping = false;
  zwlr_layer_surface_v1_set_anchor(m_layerSurface, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
  zwlr_layer_surface_v1_set_keyboard_interactivity(
      m_layerSurface, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  // Other surfaces do not make room for a caption window.
  zwlr_layer_surface_v1_set_exclusive_zone(m_layerSurface, -1);
  SendLayerState();
  SendInputRegion();
  m_layerStateSent = false;
  // Pointer events come only once the surface is mapped, where this puts it.
  m_eventOrigin = m_geometry;
  m_configured = false;
  m_frameWanted = true;
  // The first commit has no buffer; the configure that answers it lets the first frame in.
  wl_surface_commit(m_surface);
  m_display->Flush();
}

void CaptionSurfaceWayland::UnmapSurface() {
  for (const auto& sync : m_originSyncs) wl_callback_destroy(sync.first);
  m_originSyncs.clear();
  if (m_frameCallback != nullptr) wl_callback_destroy(m_frameCallback);
  m_frameCallback = nullptr;
  if (m_viewport != nullptr) wp_viewport_destroy(m_viewport);
  m_viewport = nullptr;
  m_imageAttached = false;
  if (m_layerSurface != nullptr) zwlr_layer_surface_v1_destroy(m_layerSurface);
  m_layerSurface = nullptr;
  if (m_surface != nullptr) wl_surface_destroy(m_surface);
  m_surface = nullptr;
  m_configured = false;
}

void CaptionSurfaceWayland::SendLayerState() {
  zwlr_layer_surface_v1_set_size(m_layerSurface, static_cast<std::uint32_t>(std::max(1, m_geometry.width)),
                                 static_cast<std::uint32_t>(std::max(1, m_geometry.height)));
  zwlr_layer_surface_v1_set_margin(m_layerSurface, m_marginTop, 0, 0, m_marginLeft);
  m_layerStateSent = true;
}

void CaptionSurfaceWayland::OnOriginTaken(wl_callback* sync, SavedGeometry::Rect origin) {
  m_eventOrigin = origin;
  wl_callback_destroy(sync);
  std::erase_if(m_originSyncs, [sync](const auto& entry) { return entry.first == sync; });
}

void CaptionSurfaceWayland::OnConfigure(std::uint32_t serial, std::uint32_t width,
                                        std::uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(m_layerSurface, serial);
  m_configured = true;
  // A size of 0 leaves it to us; another size is the compositor's answer.
  const auto answered = [](std::uint32_t size, std::int32_t asked) {
    return size == 0 ? asked : static_cast<std::int32_t>(std::min<std::uint32_t>(size, kMaxCoordinate));
  };
  const SavedGeometry::Rect before = m_geometry;
  m_geometry.width = answered(width, m_geometry.width);
  m_geometry.height = answered(height, m_geometry.height);
  if (m_geometry != before)
    m_form->GeometryAnswered(m_geometry, LayoutBounds(m_display->OutputRects()));
  m_frameWanted = true;
  ScheduleCommit();
}

void CaptionSurfaceWayland::OnClosed() {
  // The compositor took the surface away (its output went): a new one on the output that
  // now holds the window.
  if (m_layerSurface == nullptr || m_form->Finished()) return;
  const SavedGeometry::Rect before = m_geometry;
  UnmapSurface();
  MapSurface();
  // The compositor's doing, not a move: the window keeps meaning where it was asked to be.
  if (m_geometry != before)
    m_form->GeometryAnswered(m_geometry, LayoutBounds(m_display->OutputRects()));
}

void CaptionSurfaceWayland::CommitStateNow() {
  if (m_surface == nullptr || !m_configured) return;
  m_frameWanted = true;
  if (m_frameCallback == nullptr) CommitFrame();
  // The frame waits for the compositor (its callback, or a buffer back): the buffer on the
  // screen stays until then.
  if (m_frameWanted) CommitSurface();
  m_display->Flush();
}

void CaptionSurfaceWayland::ScheduleCommit() {
  m_frameWanted = true;
  if (!m_configured || m_frameCallback != nullptr) return;
  CommitFrame();
}

void CaptionSurfaceWayland::OnFrameDone(std::uint32_t) {
  wl_callback_destroy(m_frameCallback);
  m_frameCallback = nullptr;
  if (m_frames != nullptr) {
    m_frames->FrameArrived(SteadyNowNs());
    ArmFrameFallback(2 * kDefaultFramePeriodNs);
  }
  if (m_frameWanted) CommitFrame();
}

std::shared_ptr<FrameSource> CaptionSurfaceWayland::Frames() {
  if (m_frames == nullptr) {
    m_frames = std::make_shared<NotifiedFrameSource>();
    m_frameFallback = std::make_unique<QTimer>();
    m_frameFallback->setSingleShot(true);
    m_frameFallback->setTimerType(Qt::PreciseTimer);
    connect(m_frameFallback.get(), &QTimer::timeout, this, [this] { FrameFallback(); });
    ArmFrameFallback(2 * kDefaultFramePeriodNs);
  }
  return m_frames;
}

// Armed anew at every frame, so that it fires only once frame callbacks have stopped
// coming: while they come, it never wakes the program.
void CaptionSurfaceWayland::ArmFrameFallback(std::int64_t afterNs) {
  m_frameFallback->start(static_cast<int>(afterNs / 1'000'000));
}

void CaptionSurfaceWayland::FrameFallback() {
  m_frames->FrameArrived(SteadyNowNs());
  ArmFrameFallback(kDefaultFramePeriodNs);
}

bool CaptionSurfaceWayland::CommitCrop() {
  const std::int32_t width = m_geometry.width;
  const std::int32_t height = m_geometry.height;
  if (m_viewport == nullptr || m_imageBuffer == nullptr || m_imageX > 0 || m_imageY > 0 ||
      std::int64_t{m_imageX} + m_image.width() < width ||
      std::int64_t{m_imageY} + m_image.height() < height)
    return false;
  // The buffer goes to the compositor once per rendering; later frames only move the crop.
  if (!m_imageAttached) {
    wl_surface_attach(m_surface, ShmBuffers::WlBuffer(*m_imageBuffer), 0, 0);
    ShmBuffers::MarkBusy(*m_imageBuffer);
    m_imageAttached = true;
  }
  wp_viewport_set_source(m_viewport, wl_fixed_from_int(-m_imageX), wl_fixed_from_int(-m_imageY),
                         wl_fixed_from_int(width), wl_fixed_from_int(height));
  wp_viewport_set_destination(m_viewport, width, height);
  m_cropping = true;
  wl_surface_damage(m_surface, 0, 0, width, height);
  return true;
}

void CaptionSurfaceWayland::ClearCrop() {
  if (!m_cropping) return;
  const wl_fixed_t unset = wl_fixed_from_int(-1);
  wp_viewport_set_source(m_viewport, unset, unset, unset, unset);
  wp_viewport_set_destination(m_viewport, -1, -1);
  m_cropping = false;
}

void CaptionSurfaceWayland::CommitFrame() {
  if (m_surface == nullptr || !m_configured) return;
  if (!CommitCrop()) {
    ClearCrop();
    ShmBuffers::Buffer* buffer = m_buffers.Next(m_geometry.width, m_geometry.height);
    // Both buffers are with the compositor: the next release brings this frame.
    if (buffer == nullptr) return;
    QImage& target = ShmBuffers::Image(*buffer);
    {
      QPainter painter(&target);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.fillRect(target.rect(),
                       m_transparent ? QColor(Qt::transparent) : Opaque(m_windowColor));
      if (!m_image.isNull()) painter.drawImage(m_imageX, m_imageY, m_image);
    }
    wl_surface_attach(m_surface, ShmBuffers::WlBuffer(*buffer), 0, 0);
    wl_surface_damage_buffer(m_surface, 0, 0, m_geometry.width, m_geometry.height);
    ShmBuffers::MarkBusy(*buffer);
    m_imageAttached = false;
  }
  m_frameCallback = wl_surface_frame(m_surface);
  wl_callback_add_listener(m_frameCallback, &Listeners::kFrame, this);
  m_frameWanted = false;
  CommitSurface();
}

void CaptionSurfaceWayland::CommitSurface() {
  wl_surface_commit(m_surface);
  if (m_layerStateSent) {
    m_layerStateSent = false;
    wl_callback* sync = wl_display_sync(m_display->Display());
    wl_callback_add_listener(sync, &Listeners::kSync, this);
    m_originSyncs.emplace_back(sync, m_geometry);
  }
}

// The pointer

void CaptionSurfaceWayland::UpdateCursor(double x, double y) {
  const char* name =
      CursorFor(m_form->HitTest(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                m_geometry.width, m_geometry.height));
  if (name == m_cursorName) return;
  m_cursorName = name;
  m_display->SetCursor(m_pointerSerial, name);
}

void CaptionSurfaceWayland::PointerEnter(std::uint32_t serial, double x, double y) {
  m_pointerSerial = serial;
  m_pointerX = x;
  m_pointerY = y;
  m_cursorName = nullptr;
  UpdateCursor(x, y);
}

void CaptionSurfaceWayland::PointerMotion(double x, double y) {
  // Surface coordinates are relative to where the compositor had the window when it sent
  // the event: the last place it has taken, not the one asked for since.
  m_pointerX = x;
  m_pointerY = y;
  if (!m_drag) {
    UpdateCursor(x, y);
    return;
  }
  const double deltaX = m_eventOrigin.x + x - m_drag->startX;
  const double deltaY = m_eventOrigin.y + y - m_drag->startY;
  const std::int32_t dx = static_cast<std::int32_t>(deltaX);
  const std::int32_t dy = static_cast<std::int32_t>(deltaY);
  const SavedGeometry::Rect start = m_drag->startGeometry;
  const HitCode code = m_drag->code;
  m_form->ChangeGeometry(
      [&](SavedGeometry::Rect& g) { g = DraggedGeometry(code, start, dx, dy, g); }, true);
}

void CaptionSurfaceWayland::PointerButton(std::uint32_t button, bool pressed) {
  if (button != kLeftButton) return;
  if (!pressed) {
    m_drag.reset();
    return;
  }
  const HitCode code = m_form->HitTest(static_cast<std::int32_t>(m_pointerX),
                                       static_cast<std::int32_t>(m_pointerY), m_geometry.width,
                                       m_geometry.height);
  m_form->MovedByUser();
  m_drag = Drag{code, m_eventOrigin.x + m_pointerX, m_eventOrigin.y + m_pointerY, m_geometry};
}

}  // namespace zentaline
