#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "caption_window.h"
#include "change_timer.h"
#include "control_message_win32.h"
#include "ini_file.h"
#include "message_text.h"
#include "saved_geometry.h"
#include "scroll_engine.h"
#include "win32_ui_services.h"
#include "window_settings.h"

namespace zentaline {

class TDrawCtl_Thread;

// The caption window on Windows. It holds the logic classes (settings loaders, scroll
// engine, change timer) and the pacing thread and turns window messages into calls on
// them: WM_DRAWTICK into scroll steps, the control message into reloads or a close,
// WM_CLOSE and the log-off queries into the close handshake. The native window itself
// (hit test, layered and topmost states, presenting) is CaptionWindow's.
class TFM_Main final : public CaptionWindow, private CaptionWindowPort, private ScrollHost {
 public:
  static constexpr UINT WM_DRAWTICK = WM_USER + 200;

  // `windowNumber`: the first argument as bytes of the settings file, not empty; `caption`
  // the same as the user typed it. Runs FormCreate before it returns.
  TFM_Main(std::string windowNumber, const std::wstring& caption);
  ~TFM_Main() override;

  // FormShow, then the window becomes visible (also when FormShow threw: shown, then on).
  void ShowFirst();

  // True once FormClose has run: the program ends.
  bool Finished() const { return m_finished; }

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
  void DrawThreadEnded();
  LRESULT OnClose();
  LRESULT OnQueryEndSession();
  LRESULT OnEndSession(WPARAM ending);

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

  int Dpi() const;
  void WriteTickReport() const;
  // The window's geometry as the system has it, and as the form means it: what it asked
  // for, unless somebody moved the window since (m_savedGeometry).
  SavedGeometry::Rect WindowGeometry() const;
  SavedGeometry::Rect IntendedGeometry() const;
  // A new outer size; the window stays where the system has it.
  void ResizeOuter(int width, int height);

  std::string m_windowNumber;
  IniFile m_iniFile;
  ScrollEngine m_scroll;
  WindowSettings m_settings;
  platform::ControlChannel m_control;
  std::shared_ptr<WindowUiThread> m_uiThread;
  WindowTimer* m_textChangeTimerWindow = nullptr;  // owned by m_textChangeTimer
  ChangeTimer m_textChangeTimer;
  // From the start until the window is first shown: the start's settings come from one
  // read of the file.
  std::unique_ptr<IniFile::Load> m_startLoad;
  MessageText m_text;
  TDrawCtl_Thread* m_drawThread = nullptr;
  SavedGeometry m_savedGeometry;
  int m_dpi = 96;
  bool m_closeAllowed = false;
  bool m_finished = false;

  // Opt-in counts for the benchmark and the tests: with ZENTALINE_TICK_REPORT=path the
  // window keeps that file up to date (every 250 ms and at close) with the ticks posted and
  // handled, the control messages received and the sizes of the image and the window.
  std::wstring m_tickReportPath;
  std::atomic<long long> m_ticksPosted{0};  // counted by the pacing thread
  long long m_ticksHandled = 0;
  long long m_controlMessages = 0;  // control messages this window received
  SIZE m_imageSize{0, 0};
};

}  // namespace zentaline
