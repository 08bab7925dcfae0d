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
#include "control_message_x11.h"
#include "frame_source_x11.h"
#include "hit_test.h"
#include "qt_ui_services.h"
#include "main.h"
#include "uncovered_area.h"

namespace zentaline {

// The caption window's Qt/X11 face: a borderless native window that Qt never paints. It
// owns the form and turns Qt's events into calls on it: ticks into scroll steps, control
// codes into reloads or a close, mouse presses into moves and resizes. Presenting and the
// X window state are left to CaptionWindowX11. The X server owns the geometry once the
// window is mapped, and changes asked for during a window manager's drag wait for its end.
class CaptionWidget final : public QWidget, private CaptionSurface {
 public:
  // `windowNumber`: the first argument, not empty. Runs FormCreate before it returns.
  explicit CaptionWidget(std::string windowNumber);
  ~CaptionWidget() override;

  // True once FormClose has run: the program ends.
  bool Finished() const { return m_form->Finished(); }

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
  // CaptionSurface
  void SetStayOnTop(bool on) override;
  void SetWindowColor(std::uint32_t color) override;
  void SetTransparent(bool on, std::uint32_t key) override;
  SavedGeometry::Rect Geometry() const override;
  SavedGeometry::Rect ClientArea() const override;
  std::optional<SavedGeometry::Rect> RequestGeometry(const GeometryRequest& request) override;
  GeometryLimits Limits() const override;
  std::int32_t VirtualDesktopWidth() const override;
  double Dpi() const override;
  std::vector<SavedGeometry::Rect> Monitors() const override;
  void CheckMonitors() override;
  void SetClickThrough(bool on) override;
  void SetMinimumWidth(std::int32_t width) override;
  RenderedImage Render(const RenderRequest& request) override;
  void Present(std::int32_t x, std::int32_t y) override;
  void DropImage() override;
  bool PostTick() override;
  std::shared_ptr<FrameSource> Frames() override { return m_frames; }
  bool FrameVisible() const override;
  std::shared_ptr<UiThread> UiLoop() override { return m_uiThread; }
  std::unique_ptr<UiTimer> MakeTimer(std::function<void()> timeout) override;
  void Later(std::function<void()> task) override { m_uiThread->Post(std::move(task)); }
  void RequestClose() override { close(); }
  void EndProgram() override;
  void ShowError(const std::string& message) override;
  void ShowCurrentException() override;
  void SaveTickReport(const std::string& report) override;

  // The window's geometry has one owner: the X server once the window has been mapped
  // (Qt's cached position goes stale when a window manager reparents and moves it), Qt
  // before that (it hands the geometry to the window manager when it maps the window).
  bool ServerOwnsGeometry() const;
  QRect WindowGeometry() const;
  // A move or resize done by the window manager: changes asked for meanwhile wait for its
  // end, since the window manager ends it with the size it began with.
  void BeginSystemDrag();
  void WatchSystemDrag();
  void EndSystemDrag();

  std::shared_ptr<UiThread> m_uiThread;
  std::unique_ptr<platform::CaptionWindowX11> m_x11;
  std::shared_ptr<platform::FrameSourceX11> m_frames;
  std::unique_ptr<TFM_Main> m_form;
  std::unique_ptr<platform::ControlMessageReceiver> m_control;
  QSize m_imageSize;
  // What each copy of the image must fill around it, and the window colour (low 24 bits)
  // the X server fills new and exposed parts with.
  UncoveredArea m_uncovered;
  std::uint32_t m_windowRgb = 0;
  // A tick event is in the queue (set by the pacing thread, cleared by the UI thread).
  QtTickQueue m_ticks{this};
  bool m_shownOnce = false;
  bool m_clickThrough = false;
  mutable bool m_serverOwnsGeometry = false;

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
