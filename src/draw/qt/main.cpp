#include "main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>

#include "application.h"
#include "control_message.h"
#include "drawctl_thread.h"
#include "message_text.h"
#include "qt_ui_services.h"
#include "settings.h"
#include "settings_path.h"
#include "text_decode.h"
#include "text_render.h"

namespace zentaline {
namespace {

namespace key = settings::window;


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

// Opt-in count of ticks for the benchmark: with ZENTALINE_TICK_REPORT=path the window
// keeps that file up to date (every 250 ms and at close) with the ticks posted and
// handled and the sizes of the image and the window. Counting costs the tick path one
// increment; the file is written from a timer.
const char* TickReportPath() {
  const char* path = std::getenv("ZENTALINE_TICK_REPORT");
  return path != nullptr && *path != '\0' ? path : nullptr;
}

std::atomic<long long> g_ticksPosted{0};
long long g_ticksHandled = 0;

void WriteTickReport(QSize image, QSize window) {
  const char* path = TickReportPath();
  if (path == nullptr) return;
  const std::string temporary = std::string(path) + ".new";
  if (std::FILE* file = std::fopen(temporary.c_str(), "w")) {
    std::fprintf(file, "posted %lld\nhandled %lld\nimage %d %d\nwindow %d %d\n",
                 g_ticksPosted.load(), g_ticksHandled, image.width(), image.height(),
                 window.width(), window.height());
    std::fclose(file);
    std::rename(temporary.c_str(), path);
  }
}

SavedGeometry::Rect ToSaved(const QRect& rect) {
  return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QRect FromSaved(const SavedGeometry::Rect& rect) {
  return QRect(rect.x, rect.y, rect.width, rect.height);
}

}  // namespace

class TFM_Main::GeometryChange {
 public:
  explicit GeometryChange(TFM_Main& form) : m_form(form) {
    if (m_form.m_geometryChanges++ == 0) {
      m_form.m_geometryBase = m_form.IntendedGeometry();
      m_form.m_pendingGeometry = m_form.m_geometryBase;
    }
  }
  ~GeometryChange() {
    if (--m_form.m_geometryChanges == 0)
      m_form.ApplyGeometry(m_form.m_geometryBase, m_form.m_pendingGeometry);
  }
  GeometryChange(const GeometryChange&) = delete;
  GeometryChange& operator=(const GeometryChange&) = delete;

 private:
  TFM_Main& m_form;
};

TFM_Main::TFM_Main(std::string windowNumber)
    : m_windowNumber(std::move(windowNumber)),
      m_iniFile(CurrentSettingsFile().path),
      m_settings(m_iniFile, settings::WindowSection(m_windowNumber), *this, m_scroll),
      m_uiThread(std::make_shared<QtUiThread>(this)),
      m_textChangeTimer(std::make_unique<QtUiTimer>([this] { TextChangeTimerTimer(); })),
      m_startLoad(std::make_unique<IniFile::Load>(m_iniFile)),
      m_text(m_iniFile, m_settings.SectionName()) {
  setWindowTitle(QStringLiteral("Zentaline Draw (") + platform::DecodeText(m_windowNumber) +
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
  setGeometry(393, 658, 337, 130);

  m_x11 = std::make_unique<platform::CaptionWindowX11>(static_cast<xcb_window_t>(winId()));
  m_x11->SetSkipTaskbar();
  m_windowRgb = m_settings.WindowColor() & 0xFFFFFF;
  m_x11->SetWindowColor(m_settings.WindowColor());
  m_x11->SetWindowSize(width(), height());

  // A window manager places the window as it maps it, perhaps elsewhere than asked (it
  // pulls one that lies off the screen onto it): that is its answer, not a move.
  m_x11->SetMappedHandler([this] {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect desktop = primary != nullptr ? primary->virtualGeometry() : QRect();
    m_savedGeometry.Answered(ToSaved(m_x11->ServerGeometry()), ToSaved(desktop));
  });

  m_systemDragWatch.setInterval(15);
  connect(&m_systemDragWatch, &QTimer::timeout, this, [this] { WatchSystemDrag(); });

  // AppMessage: control codes are acted on in every event loop, nested ones included;
  // once the window has closed, none acts any more.
  m_control = std::make_unique<platform::ControlMessageReceiver>([this](std::int32_t code) {
    if (!m_finished) AppMessage(code);
  });

  if (TickReportPath() != nullptr) {
    auto* report = new QTimer(this);
    connect(report, &QTimer::timeout, this, [this] { WriteTickReport(m_imageSize, size()); });
    report->start(250);
  }

  FormCreate();
}

TFM_Main::~TFM_Main() {
  // A thread still running here would post to a window that is gone; it is told to stop
  // (the program ends right after).
  if (m_drawThread != nullptr) m_drawThread->Discard();
}

void TFM_Main::FormCreate() {
  try {
    m_settings.LoadStayOnTop();
    LoadMessageText();
    m_scroll.ReloadPending = false;
  } catch (...) {
    platform::ShowCurrentException(AppTitle());
  }
}

void TFM_Main::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_shownOnce) return;
  m_shownOnce = true;
  // An exception here is shown by the application; the window is shown all the same.
  FormShow();
}

void TFM_Main::FormShow() {
  // The start's load ends here, also when a setting below throws.
  const std::unique_ptr<IniFile::Load> startLoad = std::move(m_startLoad);
  m_settings.LoadColorSettings();
  m_settings.LoadFontSettings();
  {
    GeometryChange change(*this);
    m_settings.LoadScrollSettings();
    RenderText();
  }
  const QRect geometry = CurrentGeometry();
  m_scroll.PlaceInitially(geometry.width(), geometry.height());
  StartDrawThread();
  // Once the window is on the screen, standing and scrolling as the settings say.
  QTimer::singleShot(0, this, [this] { ShowLoadErrors(); });
}

void TFM_Main::StartDrawThread() {
  auto* thread = new TDrawCtl_Thread(
      m_uiThread,
      [this] {
        g_ticksPosted.fetch_add(1, std::memory_order_relaxed);
        PostTickEvent();
        return true;
      },
      [this] { DrawThreadEnded(); });
  thread->SetPriority(m_settings.ThreadPri());
  thread->SetDrawInterval(m_settings.DrawInterval());
  m_drawThread = thread;
  thread->Start();
}

void TFM_Main::DrawThreadEnded() {
  // The thread frees itself right after this returns.
  m_drawThread = nullptr;
  m_closeAllowed = true;
  close();
}

// At most one tick event stands in the queue; the pacing thread's count of outstanding ticks
// holds the rest. Qt delivers in one go every event posted before it began, so thousands of
// queued ticks whose steps render slowly would hold back the control codes, timers, signals
// and the close for minutes; one event at a time lets all of those in between two steps.
void TFM_Main::PostTickEvent() {
  if (!m_tickQueued.exchange(true)) QCoreApplication::postEvent(this, new QEvent(kDrawTickEvent));
}

bool TFM_Main::event(QEvent* event) {
  if (event->type() == kDrawTickEvent) {
    m_tickQueued.store(false);
    if (m_drawThread == nullptr || m_drawThread->OutstandingTicks() == 0) return true;
    m_drawThread->TickHandled();
    // Posted before the step, so that a step that throws does not stop the ticks.
    if (m_drawThread->OutstandingTicks() > 0) PostTickEvent();
    if (!m_finished) WMDrawTick();
    return true;
  }
  return QWidget::event(event);
}

void TFM_Main::WMDrawTick() {
  ++g_ticksHandled;
  m_scroll.Step(width(), height(), *this);
}

void TFM_Main::AppMessage(std::int32_t code) {
  switch (code) {
    case CTRL_CLOSE:
      close();
      break;
    case CTRL_RELOAD_LOOK: {
      const IniFile::Load load(m_iniFile);
      ApplyLookAndRender();
      break;
    }
    case CTRL_RELOAD_ALL: {
      const IniFile::Load load(m_iniFile);
      // A hand edit of the text's source shows at the next end of the list, as a reload
      // asked for by the change timer does.
      if (m_text.SourceChanged()) m_scroll.ReloadPending = true;
      GeometryChange change(*this);
      m_settings.LoadScrollSettings();
      ApplyLookAndRender();
      // Without a pacing thread (its start was abandoned) there is nothing to set.
      if (m_drawThread != nullptr) {
        m_drawThread->SetPriority(m_settings.ThreadPri());
        m_drawThread->SetDrawInterval(m_settings.DrawInterval());
      }
      break;
    }
    default:
      break;
  }
  ShowLoadErrors();
}

void TFM_Main::ShowLoadErrors() {
  for (const std::string& message : m_settings.TakeLoadErrors()) {
    // A box's own loop may have let the window close.
    if (m_finished) return;
    platform::ShowError(AppTitle(), message);
  }
}

void TFM_Main::ApplyLookAndRender() {
  GeometryChange change(*this);
  m_settings.ApplyLook();
  RenderText();
}

void TFM_Main::TextChangeTimerTimer() { m_scroll.ReloadPending = true; }

void TFM_Main::closeEvent(QCloseEvent* event) {
  if (m_finished) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

bool TFM_Main::FormCloseQuery() {
  if (m_drawThread != nullptr) {
    m_drawThread->Terminate();
  } else {
    // No pacing thread runs (its start was abandoned, or the window was never shown):
    // nothing to wait for.
    m_closeAllowed = true;
  }
  return m_closeAllowed;
}

void TFM_Main::FormClose() {
  m_finished = true;
  m_textChangeTimer.SetInterval(0);
  // Only a geometry that came from the file is written back; otherwise the saved one stays.
  if (m_settings.GeometryLoaded()) {
    try {
      const QRect geometry = IntendedGeometry();
      const std::string& section = m_settings.SectionName();
      m_iniFile.WriteInteger(section, key::left.name, geometry.x());
      m_iniFile.WriteInteger(section, key::top.name, geometry.y());
      m_iniFile.WriteInteger(section, key::width.name, geometry.width());
      m_iniFile.WriteInteger(section, key::height.name, geometry.height());
    } catch (...) {
      // Shown, and the window closes all the same.
      platform::ShowCurrentException(AppTitle());
    }
  }
  WriteTickReport(m_imageSize, size());
  m_text.Clear();
  m_x11->SetImage(QImage());
  QCoreApplication::exit(0);
}

void TFM_Main::paintEvent(QPaintEvent*) {
  // Nothing: the X server fills exposed areas with the window colour and the next tick
  // copies the image again.
}

void TFM_Main::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_x11->SetWindowSize(width(), height());
}

void TFM_Main::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A press whose release has come already (a tap, a synthetic click) is a click, not the
  // start of a drag.
  if (!m_x11->LeftButtonDown()) return;
  const QPoint at = event->position().toPoint();
  const HitCode code = WMNCHitTest(at.x(), at.y(), width(), height());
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
  m_savedGeometry.MovedByUser();
  m_manualDrag = std::make_unique<ManualDrag>(ManualDrag{code, pointer, WindowGeometry()});
}

void TFM_Main::mouseMoveEvent(QMouseEvent* event) {
  if (m_manualDrag != nullptr && (event->buttons() & Qt::LeftButton)) {
    const QPoint delta = event->globalPosition().toPoint() - m_manualDrag->startPointer;
    const QRect start = m_manualDrag->startGeometry;
    // Only what the drag moves follows the pointer; the rest is as the window has it now
    // (a render may have changed its size meanwhile).
    GeometryChange change(*this);
    QRect& geometry = m_pendingGeometry;
    switch (m_manualDrag->code) {
      case HTCAPTION:
        geometry.moveTopLeft(start.topLeft() + delta);
        break;
      case HTLEFT:
        geometry.setLeft(std::min(start.left() + delta.x(), geometry.right()));
        break;
      case HTRIGHT:
        geometry.setRight(std::max(start.right() + delta.x(), geometry.left()));
        break;
      case HTTOP:
        geometry.setTop(std::min(start.top() + delta.y(), geometry.bottom()));
        break;
      case HTBOTTOM:
        geometry.setBottom(std::max(start.bottom() + delta.y(), geometry.top()));
        break;
    }
    return;
  }
  const QPoint at = event->position().toPoint();
  const Qt::CursorShape shape = CursorFor(WMNCHitTest(at.x(), at.y(), width(), height()));
  if (cursor().shape() != shape) setCursor(shape);
}

void TFM_Main::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_manualDrag.reset();
  // The release reached us: no window manager holds the pointer.
  if (m_systemDrag) EndSystemDrag();
}

void TFM_Main::BeginSystemDrag() {
  m_savedGeometry.MovedByUser();
  m_systemDrag = true;
  m_afterDrag = {};
  m_systemDragWatch.start();
}

void TFM_Main::WatchSystemDrag() {
  // The window manager holds the pointer, so the release is never seen here; the
  // button's state tells when the drag is over. The window manager has the release
  // before any request sent after it, so its own last configure comes first.
  if (!m_x11->LeftButtonDown()) EndSystemDrag();
}

void TFM_Main::EndSystemDrag() {
  m_systemDrag = false;
  m_systemDragWatch.stop();
  const AfterDrag after = std::exchange(m_afterDrag, {});
  GeometryChange change(*this);
  QRect& geometry = m_pendingGeometry;
  if (after.position) geometry.moveTopLeft(*after.position);
  if (after.width) geometry.setWidth(*after.width);
  if (after.height) geometry.setHeight(*after.height);
}

bool TFM_Main::ServerOwnsGeometry() const {
  if (!m_serverOwnsGeometry) m_serverOwnsGeometry = m_x11->Mapped();
  return m_serverOwnsGeometry;
}

QRect TFM_Main::WindowGeometry() const {
  return ServerOwnsGeometry() ? m_x11->ServerGeometry() : geometry();
}

QRect TFM_Main::IntendedGeometry() const {
  return FromSaved(m_savedGeometry.Intended(ToSaved(WindowGeometry())));
}

QRect TFM_Main::CurrentGeometry() const {
  return m_geometryChanges > 0 ? m_pendingGeometry : IntendedGeometry();
}

void TFM_Main::ApplyGeometry(const QRect& base, const QRect& target) {
  if (!ServerOwnsGeometry()) {
    // Qt hands it to the window manager, whose answer comes with the map.
    if (target != base) {
      setGeometry(target);
      m_x11->SetWindowSize(width(), height());
    }
    m_savedGeometry.Asked(ToSaved(target), ToSaved(target));
    return;
  }
  if (target == base) return;
  if (m_systemDrag) {
    if (target.topLeft() != base.topLeft()) m_afterDrag.position = target.topLeft();
    if (target.width() != base.width()) m_afterDrag.width = target.width();
    if (target.height() != base.height()) m_afterDrag.height = target.height();
    return;
  }
  // A change of size alone leaves the window where the window manager has it, so that a
  // window it keeps elsewhere than asked is not asked back at every new line.
  QRect request = target;
  if (target.topLeft() == base.topLeft()) request.moveTopLeft(WindowGeometry().topLeft());
  m_savedGeometry.Asked(ToSaved(target), ToSaved(m_x11->RequestGeometry(request)));
}

// CaptionWindowPort

void TFM_Main::SetStayOnTop(bool on) { m_x11->SetStayOnTop(on, m_shownOnce); }

void TFM_Main::SetWindowColor(std::uint32_t color) {
  // The X server fills only new and exposed parts with the new colour; the rest of the
  // window keeps the old one until the next copy fills around the image.
  if ((color & 0xFFFFFF) != m_windowRgb) m_uncovered.InvalidateAll();
  m_windowRgb = color & 0xFFFFFF;
  m_x11->SetWindowColor(color);
}

void TFM_Main::SetTransparent(bool on) { m_x11->SetTransparent(on); }

void TFM_Main::MoveTo(std::int32_t x, std::int32_t y) {
  GeometryChange change(*this);
  m_pendingGeometry.moveTopLeft(QPoint(std::clamp(x, platform::kMinCoordinate, platform::kMaxCoordinate),
                                       std::clamp(y, platform::kMinCoordinate, platform::kMaxCoordinate)));
}

void TFM_Main::SetOuterWidth(std::int32_t width) { ResizeOuter(width, CurrentGeometry().height()); }

void TFM_Main::SetOuterHeight(std::int32_t height) { ResizeOuter(CurrentGeometry().width(), height); }

void TFM_Main::ResizeOuter(int width, int height) {
  GeometryChange change(*this);
  // Settings beyond the X protocol's range are brought inside it.
  m_pendingGeometry.setSize(QSize(std::clamp(width, 1, platform::kMaxCoordinate),
                                  std::clamp(height, 1, platform::kMaxCoordinate)));
}

std::int32_t TFM_Main::OuterWidth() const { return CurrentGeometry().width(); }

std::int32_t TFM_Main::OuterHeight() const { return CurrentGeometry().height(); }

std::int32_t TFM_Main::VirtualDesktopWidth() const {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary != nullptr ? primary->virtualGeometry().width() : 0;
}

std::int32_t TFM_Main::FontPixelHeight(const FontSpec& font) const {
  return zentaline::FontPixelHeight(font.size, Dpi());
}

double TFM_Main::Dpi() const {
  const QScreen* current = screen();
  return current != nullptr ? current->logicalDotsPerInch() : 96.0;
}

void TFM_Main::SetChangeTimerInterval(std::int64_t ms) { m_textChangeTimer.SetInterval(ms); }

// ScrollHost

void TFM_Main::Paint(std::int32_t x, std::int32_t y) {
  const UncoveredArea::Strips strips =
      m_uncovered.Present(width(), height(), x, y, m_imageSize.width(), m_imageSize.height());
  std::array<QRect, 4> uncovered;
  for (std::size_t i = 0; i < strips.size(); ++i)
    uncovered[i] = QRect(strips[i].x, strips[i].y, strips[i].width, strips[i].height);
  m_x11->Present(x, y, std::span<const QRect>(uncovered.data(), strips.size()));
}

void TFM_Main::LoadMessageText() {
  m_text.Load();
}

void TFM_Main::RenderText() {
  RenderOptions options;
  // With transparency on, in-between colours at glyph edges would show as a fringe.
  options.noAntialias = m_settings.Transparent();
  const RenderResult result =
      zentaline::RenderText(m_settings.DrawFont(), m_settings.WindowColor(), m_text.Lines(),
                            m_scroll.LineIndex, m_scroll.ScrollDir, Dpi(), options);
  m_scroll.AcceptRender(result.textWidth, result.textHeight, result.fontSize);
  GeometryChange change(*this);
  if (result.outerHeight) ResizeOuter(m_pendingGeometry.width(), *result.outerHeight);
  if (result.minOuterWidth && m_pendingGeometry.width() < *result.minOuterWidth)
    ResizeOuter(*result.minOuterWidth, m_pendingGeometry.height());
  m_imageSize = result.image.size();
  m_x11->SetImage(result.image);
}

std::size_t TFM_Main::LineCount() const { return m_text.Lines().size(); }

}  // namespace zentaline
