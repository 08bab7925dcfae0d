#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "caption_window.h"
#include "control_message_win32.h"
#include "frame_source_win32.h"
#include "main.h"
#include "win32_ui_services.h"

namespace zentaline {

// The caption window's Win32 face. It owns the form and turns window messages into calls
// on it: WM_DRAWTICK into scroll steps, the control message into reloads or a close,
// WM_CLOSE and the log-off queries into the close handshake, the system's own moves and
// placements into the form's geometry bookkeeping. The native window itself (hit test,
// layered and topmost states, presenting) is CaptionWindow's.
class CaptionSurfaceWin32 final : public CaptionWindow, private CaptionSurface {
 public:
  // The pacing thread's tick, posted to this window.
  static constexpr UINT WM_DRAWTICK = WM_USER + 200;

  // `windowNumber`: the first argument as bytes of the settings file, not empty; `caption`
  // the same as the user typed it. Runs FormCreate before it returns.
  CaptionSurfaceWin32(std::string windowNumber, const std::wstring& caption);
  ~CaptionSurfaceWin32() override;

  // FormShow, then the window becomes visible (also when FormShow threw: shown, then on).
  void ShowFirst();

  // True once FormClose has run: the program ends.
  bool Finished() const { return m_form->Finished(); }

 private:
  LRESULT HitTest(std::int32_t x, std::int32_t y, std::int32_t outerWidth,
                  std::int32_t outerHeight) const override;
  // CaptionSurface: the geometry as the system has it; requests go straight to it.
  SavedGeometry::Rect Geometry() const override;
  std::optional<SavedGeometry::Rect> RequestGeometry(const GeometryRequest& request) override;
  GeometryLimits Limits() const override;
  SavedGeometry::Rect ClientArea() const override;
  std::int32_t VirtualDesktopWidth() const override;
  double Dpi() const override { return m_dpi; }
  // The monitors from EnumDisplayMonitors, in its order.
  std::vector<SavedGeometry::Rect> Monitors() const override;
  // WM_DISPLAYCHANGE tells of every change.
  void CheckMonitors() override {}
  void SetClickThrough(bool on) override { CaptionWindow::SetClickThrough(on); }
  void SetMinimumWidth(std::int32_t width) override { CaptionWindow::SetMinimumWidth(width); }
  // The look: topmost band, background brush, layered state with its key.
  void SetStayOnTop(bool on) override { CaptionWindow::SetStayOnTop(on); }
  void SetWindowColor(std::uint32_t color) override;
  void SetTransparent(bool on, std::uint32_t key) override;
  // The GDI image.
  RenderedImage Render(const RenderRequest& request) override;
  void Present(std::int32_t x, std::int32_t y) override { CaptionWindow::Present(x, y); }
  void DropImage() override { SetImage(GdiImage()); }
  // Posted messages, window timers, WM_CLOSE and the window's destruction.
  bool PostTick() override;
  std::shared_ptr<FrameSource> Frames() override { return m_frames; }
  bool FrameVisible() const override {
    return IsWindowVisible(Handle()) != FALSE && IsIconic(Handle()) == FALSE;
  }
  std::shared_ptr<UiThread> UiLoop() override { return m_uiThread; }
  std::unique_ptr<UiTimer> MakeTimer(std::function<void()> timeout) override;
  void Later(std::function<void()> task) override { m_uiThread->Post(std::move(task)); }
  void RequestClose() override { SendMessageW(Handle(), WM_CLOSE, 0, 0); }
  void EndProgram() override { DestroyWindow(Handle()); }
  void ShowError(const std::string& message) override;
  void ShowCurrentException() override;
  void SaveTickReport(const std::string& report) override;

  // A nested loop begins or ends (see kFramePollTimerId).
  void EnterNestedLoop();
  void LeaveNestedLoop();
  // Runs `show`, a box with a loop of its own, inside EnterNestedLoop/LeaveNestedLoop.
  template <typename Show>
  void InNestedLoop(Show show) {
    EnterNestedLoop();
    struct Leave {
      CaptionSurfaceWin32& surface;
      ~Leave() { surface.LeaveNestedLoop(); }
    } leave{*this};
    show();
  }

  platform::ControlChannel m_control;
  std::shared_ptr<WindowUiThread> m_uiThread;
  std::shared_ptr<FrameSourceWin32> m_frames = std::make_shared<FrameSourceWin32>();
  // The form's timers, owned by the form; each one's id is its index + kFirstFormTimerId.
  std::vector<WindowTimer*> m_formTimers;
  std::wstring m_tickReportPath;
  int m_dpi = 96;
  // Inside the system's move or resize loop.
  bool m_inSizeMove = false;
  int m_nestedLoops = 0;
  // The monitors as last seen, and where the window stood while they were so: the system
  // moves windows off a monitor that goes before it tells of the change.
  std::vector<SavedGeometry::Rect> m_monitors;
  SavedGeometry::Rect m_seenGeometry;
  std::unique_ptr<TFM_Main> m_form;
};

}  // namespace zentaline
