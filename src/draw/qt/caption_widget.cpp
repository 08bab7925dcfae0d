#include "caption_widget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>

#include "application.h"
#include "qt_ui_services.h"
#include "settings_path.h"
#include "text_decode.h"
#include "text_render.h"

namespace zentaline {
namespace {

QString AppTitle() {
  if (auto* app = dynamic_cast<platform::Application*>(QCoreApplication::instance()))
    return app->Title();
  return QCoreApplication::applicationName();
}

Qt::CursorShape CursorFor(HitCode code) {
  switch (code) {
    case HTLEFT:
    case HTRIGHT:
      return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM:
      return Qt::SizeVerCursor;
    case HTCAPTION:
      break;
  }
  return Qt::ArrowCursor;
}

Qt::Edges EdgeFor(HitCode code) {
  switch (code) {
    case HTLEFT:
      return Qt::LeftEdge;
    case HTRIGHT:
      return Qt::RightEdge;
    case HTTOP:
      return Qt::TopEdge;
    case HTBOTTOM:
      return Qt::BottomEdge;
    case HTCAPTION:
      break;
  }
  return {};
}

// XWayland names its outputs XWAYLAND0, XWAYLAND1, ...: the X server is a Wayland
// compositor's.
bool OnXWayland() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  return std::any_of(screens.begin(), screens.end(),
                     [](const QScreen* screen) { return screen->name().startsWith("XWAYLAND"); });
}

SavedGeometry::Rect ToSaved(const QRect& rect) {
  return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QRect FromSaved(const SavedGeometry::Rect& rect) {
  return QRect(rect.x, rect.y, rect.width, rect.height);
}

}  // namespace

CaptionWidget::CaptionWidget(std::string windowNumber)
    : m_uiThread(std::make_shared<QtUiThread>(this)) {
  setWindowTitle(QStringLiteral("Zentaline Draw (") + platform::DecodeText(windowNumber) +
                 QStringLiteral(")"));
  // Not Qt::Tool: under openbox it leaves Qt's cached position stale and breaks moves.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // A native window that Qt never paints: every tick copies the image from a server-side
  // pixmap. A 32-bit visual (when the screen has one) lets transparency switch on and off
  // without re-creating the window.
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(true);
  setGeometry(FromSaved(kCaptionLayout));

  m_x11 = std::make_unique<platform::CaptionWindowX11>(static_cast<xcb_window_t>(winId()));
  m_x11->SetSkipTaskbar();
  m_windowRgb = kCaptionLayoutColor & 0xFFFFFF;
  m_x11->SetWindowColor(kCaptionLayoutColor);
  m_x11->SetWindowSize(width(), height());
  m_frames = std::make_shared<platform::FrameSourceX11>(static_cast<xcb_window_t>(winId()));

  m_form = std::make_unique<TFM_Main>(std::move(windowNumber), CurrentSettingsFile().path,
                                      static_cast<CaptionSurface&>(*this));

  // A window manager places the window as it maps it, perhaps elsewhere than asked (it
  // pulls one that lies off the screen onto it): that is its answer, not a move. A Wayland
  // compositor places an X window wherever it likes (weston at 32,32, sway tiles it): no
  // screen then bounds what counts as its answer.
  m_x11->SetMappedHandler([this] {
    // From the first map on, the geometry is the server's, also while the window is
    // unmapped again (minimized): Qt's own record then holds only the frame's offset.
    m_serverOwnsGeometry = true;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect desktop = primary != nullptr && !OnXWayland() ? primary->virtualGeometry() : QRect();
    m_form->GeometryAnswered(ToSaved(m_x11->ServerGeometry()), ToSaved(desktop));
  });

  // weston places an X window once it shows it, which on a loaded machine comes well after
  // the map, and moves it there without telling it: that, too, is its answer.
  m_x11->SetMovedUntoldHandler([this](const QRect& at) {
    if (OnXWayland()) m_form->GeometryAnswered(ToSaved(at), {});
  });

  m_x11->SetMonitorsChangedHandler([this](const QRect& seen) {
    m_form->MonitorsChanged(seen.isNull() ? Geometry() : ToSaved(seen));
  });

  m_systemDragWatch.setInterval(15);
  connect(&m_systemDragWatch, &QTimer::timeout, this, [this] { WatchSystemDrag(); });

  // Control codes are acted on in every event loop, nested ones included.
  m_control = std::make_unique<platform::ControlMessageReceiver>(
      [this](KeyedCode received) { m_form->ControlMessage(received.code, received.key); });

  StartTickReports(this, [this] { m_form->WriteTickReport(); });

  m_form->FormCreate();
}

CaptionWidget::~CaptionWidget() = default;

void CaptionWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_shownOnce) return;
  m_shownOnce = true;
  m_form->FirstShow();
  // Once the window is on the screen, standing and scrolling as the settings say.
  QTimer::singleShot(0, this, [this] { m_form->ShowLoadErrors(); });
}

bool CaptionWidget::PostTick() {
  m_ticks.Post();
  return true;
}

bool CaptionWidget::event(QEvent* event) {
  if (m_ticks.Handle(
          event, [this] { return m_form->OutstandingTicks(); }, [this] { m_form->DrawTick(); }))
    return true;
  return QWidget::event(event);
}

void CaptionWidget::closeEvent(QCloseEvent* event) {
  if (m_form->CloseRequested())
    event->accept();
  else
    event->ignore();
}

void CaptionWidget::EndProgram() { QCoreApplication::exit(0); }

void CaptionWidget::ShowError(const std::string& message) {
  platform::ShowError(AppTitle(), message);
}

void CaptionWidget::ShowCurrentException() { platform::ShowCurrentException(AppTitle()); }

void CaptionWidget::SaveTickReport(const std::string& report) {
  SaveTickReportFile(report);
}

std::unique_ptr<UiTimer> CaptionWidget::MakeTimer(std::function<void()> timeout) {
  return std::make_unique<QtUiTimer>(std::move(timeout));
}

void CaptionWidget::paintEvent(QPaintEvent*) {
  // Nothing here: the X server fills exposed areas with the window colour and the next
  // tick copies the image again (a smooth window's next frame, even where it stands still).
  if (m_form) m_form->SurfaceExposed();
}

void CaptionWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_x11->SetWindowSize(width(), height());
}

void CaptionWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A press that reached the window just before its input shape went empty.
  if (m_clickThrough) return;
  // A press whose release has come already (a tap, a synthetic click) is a click, not the
  // start of a drag.
  if (!m_x11->LeftButtonDown()) return;
  const QPoint at = event->position().toPoint();
  const HitCode code = m_form->HitTest(at.x(), at.y(), width(), height());
  const QPoint pointer = event->globalPosition().toPoint();
  if (m_x11->StartSystemMoveResize(pointer, static_cast<int>(EdgeFor(code)))) {
    // Released while the request was on its way: the window manager would follow the
    // pointer with no button held.
    if (!m_x11->LeftButtonDown()) {
      m_x11->CancelSystemMoveResize();
      return;
    }
    BeginSystemDrag();
    return;
  }
  // No window manager takes the move over: follow the pointer ourselves, from the
  // geometry the X server has (Qt's cached one may be stale).
  m_form->MovedByUser();
  m_manualDrag = std::make_unique<ManualDrag>(ManualDrag{code, pointer, WindowGeometry()});
}

void CaptionWidget::mouseMoveEvent(QMouseEvent* event) {
  if (m_manualDrag != nullptr && (event->buttons() & Qt::LeftButton)) {
    const QPoint delta = event->globalPosition().toPoint() - m_manualDrag->startPointer;
    const QRect start = m_manualDrag->startGeometry;
    const HitCode code = m_manualDrag->code;
    // Only what the drag moves follows the pointer; the rest is as the window has it now
    // (a render may have changed its size meanwhile).
    m_form->ChangeGeometry(
        [&](SavedGeometry::Rect& saved) {
          saved = DraggedGeometry(code, ToSaved(start), delta.x(), delta.y(), saved);
        },
        true);
    return;
  }
  const QPoint at = event->position().toPoint();
  const Qt::CursorShape shape = CursorFor(m_form->HitTest(at.x(), at.y(), width(), height()));
  if (cursor().shape() != shape) setCursor(shape);
}

void CaptionWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_manualDrag.reset();
  // The release reached us: no window manager holds the pointer.
  if (m_systemDrag) EndSystemDrag();
}

void CaptionWidget::BeginSystemDrag() {
  m_form->MovedByUser();
  m_systemDrag = true;
  m_afterDrag = {};
  m_systemDragWatch.start();
}

void CaptionWidget::WatchSystemDrag() {
  // The window manager holds the pointer, so the release is never seen here; the
  // button's state tells when the drag is over. The window manager has the release
  // before any request sent after it, so its own last configure comes first.
  if (!m_x11->LeftButtonDown()) EndSystemDrag();
}

void CaptionWidget::EndSystemDrag() {
  m_systemDrag = false;
  m_systemDragWatch.stop();
  const AfterDrag after = std::exchange(m_afterDrag, {});
  m_form->ChangeGeometry([&](SavedGeometry::Rect& geometry) {
    if (after.position) {
      geometry.x = after.position->x();
      geometry.y = after.position->y();
    }
    if (after.width) geometry.width = *after.width;
    if (after.height) geometry.height = *after.height;
  }, false);
}

bool CaptionWidget::ServerOwnsGeometry() const {
  if (!m_serverOwnsGeometry) m_serverOwnsGeometry = m_x11->Mapped();
  return m_serverOwnsGeometry;
}

QRect CaptionWidget::WindowGeometry() const {
  return ServerOwnsGeometry() ? m_x11->ServerGeometry() : geometry();
}

// CaptionSurface

SavedGeometry::Rect CaptionWidget::Geometry() const { return ToSaved(WindowGeometry()); }

SavedGeometry::Rect CaptionWidget::ClientArea() const { return {0, 0, width(), height()}; }

std::optional<SavedGeometry::Rect> CaptionWidget::RequestGeometry(const GeometryRequest& request) {
  const QRect target = FromSaved(request.rect);
  if (!ServerOwnsGeometry()) {
    // Qt hands it to the window manager, whose answer comes with the map.
    if (target != geometry()) {
      setGeometry(target);
      m_x11->SetWindowSize(width(), height());
    }
    return request.rect;
  }
  if (m_systemDrag) {
    if (request.moves) m_afterDrag.position = target.topLeft();
    if (request.widthChanges) m_afterDrag.width = target.width();
    if (request.heightChanges) m_afterDrag.height = target.height();
    return std::nullopt;
  }
  return ToSaved(m_x11->RequestGeometry(target));
}

GeometryLimits CaptionWidget::Limits() const {
  // The X protocol's range.
  return {platform::kMinCoordinate, platform::kMaxCoordinate, 1, platform::kMaxCoordinate};
}

void CaptionWidget::SetStayOnTop(bool on) { m_x11->SetStayOnTop(on, m_shownOnce); }

void CaptionWidget::SetWindowColor(std::uint32_t color) {
  // The X server fills only new and exposed parts with the new colour; the rest of the
  // window keeps the old one until the next copy fills around the image.
  if ((color & 0xFFFFFF) != m_windowRgb) m_uncovered.InvalidateAll();
  m_windowRgb = color & 0xFFFFFF;
  m_x11->SetWindowColor(color);
}

// The key is the window colour, which CaptionWindowX11 has already.
void CaptionWidget::SetTransparent(bool on, std::uint32_t) { m_x11->SetTransparent(on); }

std::int32_t CaptionWidget::VirtualDesktopWidth() const {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary != nullptr ? primary->virtualGeometry().width() : 0;
}

std::vector<SavedGeometry::Rect> CaptionWidget::Monitors() const {
  std::vector<SavedGeometry::Rect> monitors;
  for (const QRect& monitor : m_x11->Monitors()) monitors.push_back(ToSaved(monitor));
  return monitors;
}

// The form reads the monitors only as the window closes.
void CaptionWidget::CheckMonitors() { m_x11->CheckMonitors(true); }

void CaptionWidget::SetClickThrough(bool on) {
  m_clickThrough = on;
  m_manualDrag.reset();
  m_x11->SetClickThrough(on);
}

void CaptionWidget::SetMinimumWidth(std::int32_t width) {
  // Qt writes it into WM_NORMAL_HINTS (with the rest it keeps there), which a window
  // manager's resize keeps to. The widget's own minimum is left alone: it would resize the
  // window behind the form's back.
  windowHandle()->setMinimumWidth(width);
}

double CaptionWidget::Dpi() const {
  const QScreen* current = screen();
  return current != nullptr ? current->logicalDotsPerInch() : 96.0;
}

RenderedImage CaptionWidget::Render(const RenderRequest& request) {
  RenderOptions options;
  // With transparency on, in-between colours at glyph edges would show as a fringe.
  options.noAntialias = request.transparent;
  const RenderResult result = zentaline::RenderText(request.font, request.backColor,
                                                    request.lines, request.lineIndex,
                                                    request.scrollDir, Dpi(), options);
  m_imageSize = result.image.size();
  m_x11->SetImage(result.image);
  RenderedImage rendered;
  static_cast<RenderMetrics&>(rendered) = result;
  rendered.imageWidth = m_imageSize.width();
  rendered.imageHeight = m_imageSize.height();
  return rendered;
}

void CaptionWidget::Present(std::int32_t x, std::int32_t y) {
  const UncoveredArea::Strips strips =
      m_uncovered.Present(width(), height(), x, y, m_imageSize.width(), m_imageSize.height());
  std::array<QRect, 4> uncovered;
  for (std::size_t i = 0; i < strips.size(); ++i)
    uncovered[i] = QRect(strips[i].x, strips[i].y, strips[i].width, strips[i].height);
  m_x11->Present(x, y, std::span<const QRect>(uncovered.data(), strips.size()));
}

void CaptionWidget::DropImage() { m_x11->SetImage(QImage()); }

bool CaptionWidget::FrameVisible() const {
  if (!m_frames->Mapped()) return false;
  // A shaped window is obscured wherever its shape leaves nothing, as before its first
  // frame: only its mapping counts.
  const bool shaped = m_x11->Transparent() && !m_x11->UsesAlpha();
  return shaped || !m_frames->FullyObscured();
}

}  // namespace zentaline
