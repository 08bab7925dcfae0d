#pragma once

#include <QEvent>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "caption_window_x11.h"
#include "change_timer.h"
#include "control_message_x11.h"
#include "hit_test.h"
#include "ini_file.h"
#include "message_text.h"
#include "saved_geometry.h"
#include "scroll_engine.h"
#include "uncovered_area.h"
#include "ui_services.h"
#include "window_settings.h"

namespace zentaline {

class TDrawCtl_Thread;

// The caption window: a borderless native window that Qt never paints. It holds the
// logic classes (settings loaders, scroll engine, change timer) and the pacing thread and
// turns window-system events into calls on them: ticks into scroll steps, control codes
// into reloads or a close, mouse presses into moves and resizes. Presenting and the X
// window state are left to CaptionWindowX11.
class TFM_Main : public QWidget, private CaptionWindowPort, private ScrollHost {
 public:
  // The pacing thread's tick (WM_USER + 200 on the original platform).
  static constexpr QEvent::Type kDrawTickEvent = static_cast<QEvent::Type>(QEvent::User + 200);

  // `windowNumber`: the first argument, not empty. Runs FormCreate before it returns.
  explicit TFM_Main(std::string windowNumber);
  ~TFM_Main() override;

  // True once FormClose has run: the program ends.
  bool Finished() const { return m_finished; }

  QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void AppMessage(std::int32_t code);
  void WMDrawTick();
  void TextChangeTimerTimer();
  void ApplyLookAndRender();
  // Shows the error boxes of the malformed values the loads met, once a load is over.
  void ShowLoadErrors();
  void StartDrawThread();
  void PostTickEvent();
  void DrawThreadEnded();

  // CaptionWindowPort
  void SetStayOnTop(bool on) override;
  void SetWindowColor(std::uint32_t color) override;
  void SetTransparent(bool on) override;
  void MoveTo(std::int32_t x, std::int32_t y) override;
  void SetOuterWidth(std::int32_t width) override;
  void SetOuterHeight(std::int32_t height) override;
  std::int32_t OuterWidth() const override;
  std::int32_t OuterHeight() const override;
  std::int32_t VirtualDesktopWidth() const override;
  std::int32_t FontPixelHeight(const FontSpec& font) const override;
  void SetChangeTimerInterval(std::int64_t ms) override;

  // ScrollHost
  void Paint(std::int32_t x, std::int32_t y) override;
  void LoadMessageText() override;
  void RenderText() override;
  std::size_t LineCount() const override;

  double Dpi() const;
  void ResizeOuter(int width, int height);

  // The window's geometry has one owner: the X server once the window has been mapped
  // (Qt's cached position goes stale when a window manager reparents and moves it), Qt
  // before that (it hands the geometry to the window manager when it maps the window).
  // Changes made in one go (a load, a render) collect in a GeometryChange and reach the
  // window as one request, with the position the window has unless the change moved it.
  // They start from the intended geometry: what the form asked for, as long as nobody but
  // the window manager answering has moved the window since (m_savedGeometry).
  class GeometryChange;
  bool ServerOwnsGeometry() const;
  QRect WindowGeometry() const;
  QRect IntendedGeometry() const;
  // The geometry inside a change, else the intended one.
  QRect CurrentGeometry() const;
  void ApplyGeometry(const QRect& base, const QRect& target);
  // A move or resize done by the window manager: changes asked for meanwhile wait for its
  // end, since the window manager ends it with the size it began with.
  void BeginSystemDrag();
  void WatchSystemDrag();
  void EndSystemDrag();

  std::string m_windowNumber;
  IniFile m_iniFile;
  ScrollEngine m_scroll;
  WindowSettings m_settings;
  std::shared_ptr<UiThread> m_uiThread;
  ChangeTimer m_textChangeTimer;
  // From the start until the window is first shown: the start's settings come from one
  // read of the file.
  std::unique_ptr<IniFile::Load> m_startLoad;
  MessageText m_text;
  QSize m_imageSize;
  // What each copy of the image must fill around it, and the window colour (low 24 bits)
  // the X server fills new and exposed parts with.
  UncoveredArea m_uncovered;
  std::uint32_t m_windowRgb = 0;
  std::unique_ptr<platform::CaptionWindowX11> m_x11;
  std::unique_ptr<platform::ControlMessageReceiver> m_control;
  TDrawCtl_Thread* m_drawThread = nullptr;
  // A tick event is in the queue (set by the pacing thread, cleared by the UI thread).
  std::atomic<bool> m_tickQueued{false};
  bool m_closeAllowed = false;
  bool m_shownOnce = false;
  bool m_finished = false;

  SavedGeometry m_savedGeometry;
  mutable bool m_serverOwnsGeometry = false;
  int m_geometryChanges = 0;
  QRect m_geometryBase;
  QRect m_pendingGeometry;

  bool m_systemDrag = false;
  QTimer m_systemDragWatch;
  // What changes asked for during a system drag changed: applied to where it ends.
  struct AfterDrag {
    std::optional<QPoint> position;
    std::optional<int> width;
    std::optional<int> height;
  };
  AfterDrag m_afterDrag;

  // A move or resize done by hand when no window manager takes it over.
  struct ManualDrag {
    HitCode code = HTCAPTION;
    QPoint startPointer;
    QRect startGeometry;
  };
  std::unique_ptr<ManualDrag> m_manualDrag;
};

}  // namespace zentaline
