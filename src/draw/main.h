#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "caption_font.h"
#include "caption_layout.h"
#include "change_timer.h"
#include "control_message.h"
#include "frame_clock.h"
#include "frame_source.h"
#include "ini_file.h"
#include "message_text.h"
#include "monitor_placement.h"
#include "pending_control.h"
#include "render_metrics.h"
#include "saved_geometry.h"
#include "scroll_engine.h"
#include "ui_services.h"
#include "window_settings.h"

// The caption window's form: the logic classes (settings loaders, scroll engine, change
// timer, text source) and the pacing thread, and every rule about the order in which they
// act. It reaches the window only through CaptionSurface, which each face implements for
// its window system; the face turns its events into calls on the form.
namespace zentaline {

class TDrawCtl_Thread;
// hit_test.h's; declared here alone, as its names are macros of <windows.h>.
enum HitCode : std::int32_t;

// One change of the window's geometry, as the form asks the face for it.
struct GeometryRequest {
  SavedGeometry::Rect rect;
  // Which parts the change sets; the position is where the window stands unless it moves.
  bool moves = false;
  bool widthChanges = false;
  bool heightChanges = false;
};

// The bounds the window system puts on a window's position and size.
struct GeometryLimits {
  std::int32_t minCoordinate;
  std::int32_t maxCoordinate;
  std::int32_t minSize;
  std::int32_t maxSize;
};

// What the form asks the renderer for.
struct RenderRequest {
  const FontSpec& font;
  std::uint32_t backColor;
  const std::vector<std::string>& lines;
  std::int32_t lineIndex;
  std::int32_t scrollDir;
  // Colour-key transparency is on: glyph edges must not blend into the background.
  bool transparent;
};

// What a rendering tells the form; the face keeps the image for the next presents.
struct RenderedImage : RenderMetrics {
  std::int32_t imageWidth = 0;
  std::int32_t imageHeight = 0;
};

// The caption window as a face has it.
class CaptionSurface {
 public:
  virtual void SetStayOnTop(bool on) = 0;
  // The window colour; while transparency is on, also its key.
  virtual void SetWindowColor(std::uint32_t color) = 0;
  // Colour-key transparency, `key` being the window colour.
  virtual void SetTransparent(bool on, std::uint32_t key) = 0;

  // The outer geometry as its owner has it now.
  virtual SavedGeometry::Rect Geometry() const = 0;
  // The size a tick scrolls in (a borderless window's client area is all of it).
  virtual SavedGeometry::Rect ClientArea() const = 0;
  // Asks for one change; returns where the window stands afterwards, or nothing when the
  // face holds the change back and applies it later by itself (during a system drag).
  virtual std::optional<SavedGeometry::Rect> RequestGeometry(const GeometryRequest& request) = 0;
  virtual GeometryLimits Limits() const = 0;
  virtual std::int32_t VirtualDesktopWidth() const = 0;
  virtual double Dpi() const = 0;
  // The monitors as the window system has them now (desktop coordinates), in its own
  // order; none when it tells nothing of them. The face calls the form's MonitorsChanged
  // whenever they change.
  virtual std::vector<SavedGeometry::Rect> Monitors() const = 0;
  // Reads the monitors again now where the window system does not tell of their changes,
  // calling MonitorsChanged when they changed; nothing where it tells.
  virtual void CheckMonitors() = 0;
  // The pointer passes through the window to what lies beneath (so it cannot be dragged).
  virtual void SetClickThrough(bool on) = 0;
  // The narrowest outer width the user may drag the window to (0: any); the form calls it
  // whenever that changes. The face tells its window system (which then stops a drag
  // there); its own drags go through ChangeGeometry, which keeps to it as well.
  virtual void SetMinimumWidth(std::int32_t width) = 0;

  // Renders and keeps the image; presents it with its top-left corner at (x, y); drops it.
  virtual RenderedImage Render(const RenderRequest& request) = 0;
  virtual void Present(std::int32_t x, std::int32_t y) = 0;
  virtual void DropImage() = 0;

  // Queues one tick for the UI thread; callable from any thread. False when the system
  // refused the post.
  virtual bool PostTick() = 0;
  // The display's frames, for a smooth window's pacing thread to wait on; made once, kept
  // by the thread as long as it runs.
  virtual std::shared_ptr<FrameSource> Frames() = 0;
  // Whether a present would be seen: the window is mapped and not wholly hidden.
  virtual bool FrameVisible() const = 0;
  // The UI thread's loop for the pacing thread, and a repeating timer of it.
  virtual std::shared_ptr<UiThread> UiLoop() = 0;
  virtual std::unique_ptr<UiTimer> MakeTimer(std::function<void()> timeout) = 0;
  // Runs `task` on the UI thread's loop after the events queued so far (never inside the
  // call), in whatever loop runs then.
  virtual void Later(std::function<void()> task) = 0;
  // Runs the window's close path now (re-entering the form's CloseRequested).
  virtual void RequestClose() = 0;
  // Ends the program once the form has closed.
  virtual void EndProgram() = 0;
  virtual void ShowError(const std::string& message) = 0;
  // Shows the exception being handled.
  virtual void ShowCurrentException() = 0;
  // Replaces the tick report's file with `report` where the face keeps one.
  virtual void SaveTickReport(const std::string& report) = 0;

 protected:
  ~CaptionSurface() = default;
};

class TFM_Main final : private CaptionWindowPort, private ScrollHost {
 public:
  // `windowNumber`: the first argument, not empty; `iniPath` the settings file, read once
  // from here to the end of the first show. Nothing acts on `surface` before FormCreate.
  TFM_Main(std::string windowNumber, const std::string& iniPath, CaptionSurface& surface);
  ~TFM_Main();
  TFM_Main(const TFM_Main&) = delete;
  TFM_Main& operator=(const TFM_Main&) = delete;

  void FormCreate();
  // FormShow, its exception shown; the face shows the window afterwards, then calls
  // ShowLoadErrors.
  void FirstShow();
  // Shows the error boxes of the malformed values the loads met, once a load is over.
  void ShowLoadErrors();

  // A control code received, in whatever loop delivered it, with the key of the settings
  // file it is meant for (kEveryWindowKey for every window). The codes meant for this
  // window that come before it has acted on them are merged (see PendingControl) and acted
  // on once, from the loop, after the events queued by then.
  void ControlMessage(std::int32_t code, std::uint32_t key);
  // The key of this window's settings file, which its controller's codes carry.
  std::uint32_t SettingsKey() const { return m_settingsKey; }
  // One tick event reached the window: a scroll step, or with smooth motion a frame.
  void DrawTick();
  // The window system lost what the window showed (an expose): a smooth window presents
  // again at its next frame.
  void SurfaceExposed();
  // Ticks posted and not yet handled.
  int OutstandingTicks() const;

  // The window's close path: true once the window has closed (FormClose has run).
  bool CloseRequested();
  // Log-off: the query's answer, then its end, which closes without waiting.
  bool QueryEndSession();
  void EndSession();

  // The window system placed the window by itself, in answer to the form's request;
  // `screen` is the whole desktop (see SavedGeometry::Answered). After a late answer to an
  // earlier request, the last request is asked for once more when the window system has
  // reported nothing for kGeometrySettleMs.
  void GeometryAnswered(const SavedGeometry::Rect& answered, const SavedGeometry::Rect& screen);
  // The user began to move or resize the window.
  void MovedByUser();
  // What a press at (x, y) of the client area does to the window of that outer size, as
  // its layout allows: the hit test of the window's present scroll direction.
  HitCode HitTest(std::int32_t x, std::int32_t y, std::int32_t outerWidth,
                  std::int32_t outerHeight) const;
  // One geometry change made by the face: `edit` changes the geometry the window means.
  // `byUser`: the user's drag, which the face follows itself (a size it changes is the
  // user's, and an edge dragged stops at the minimum width); else the form's own
  // requests, held back during a system drag.
  void ChangeGeometry(const std::function<void(SavedGeometry::Rect&)>& edit, bool byUser);
  // The monitors changed; `seen` is the geometry the window had as the change came (a
  // window manager may have moved it since, in answer to the change).
  void MonitorsChanged(const SavedGeometry::Rect& seen);

  // The tick report: ticks posted and handled, control messages (and of them, those for
  // another settings file's windows), image and window sizes, the monitors known.
  std::string TickReport() const;
  void WriteTickReport();

  // True once FormClose has run: the program ends.
  bool Finished() const { return m_finished; }

 private:
  class GeometryChange;

  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void ActOnControl();
  void AppMessage(std::int32_t code);
  void WMDrawTick();
  // Smooth motion: the steps due by the frame's time, then one present.
  void SmoothFrame(std::int64_t frameTime);
  // A frame that the UI thread watched for itself.
  void FrameWatched(std::int64_t frameTime);
  // The UI thread watches the frames (where the source lets it) while smooth motion is on,
  // with the `threadpri` priority of the thread that waits for them.
  void WatchFrames(bool on);
  void PresentAt(std::int32_t x, std::int32_t y);
  void ApplySmooth();
  void TextChangeTimerTimer();
  void ApplyLookAndRender();
  void GeometrySettled();
  // The geometry from the file, in a change.
  void LoadGeometry();
  void StartDrawThread();
  void DrawThreadEnded();

  SavedGeometry::Rect IntendedGeometry() const;
  // The geometry inside a change, else the intended one.
  SavedGeometry::Rect CurrentGeometry() const;
  // The surface's request, marked as the form's own while it runs.
  std::optional<SavedGeometry::Rect> Request(const GeometryRequest& request);
  void ApplyGeometry(const SavedGeometry::Rect& base, const SavedGeometry::Rect& target);
  void ResizeOuter(std::int32_t width, std::int32_t height);
  // The largest outer size the form gives the window: the system's limit, and no more
  // than the whole desktop.
  std::pair<std::int32_t, std::int32_t> MaxOuterSize() const;
  // Hands the face the narrowest width the user may drag the window to after a render: a
  // block's widest line (as far as the window may be that wide at all), else none.
  void UpdateMinimumWidth(const RenderMetrics& result);
  // Puts a window that lies on no monitor onto one, or back home (see MonitorPlacement).
  void PlaceOnMonitors(const SavedGeometry::Rect& seen);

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
  std::optional<SavedGeometry::Rect> MonitorArea(std::int32_t index) const override;
  void SetClickThrough(bool on) override;
  std::int32_t FontPixelHeight(const FontSpec& font) const override;
  void SetChangeTimerInterval(std::int64_t ms) override;

  // ScrollHost
  void Paint(std::int32_t x, std::int32_t y) override;
  void LoadMessageText() override;
  void RenderText() override;
  std::size_t LineCount() const override;

  CaptionSurface& m_surface;
  std::string m_windowNumber;
  IniFile m_iniFile;
  std::uint32_t m_settingsKey;
  PendingControl m_pendingControl;
  // Codes merged into the pending action, counted as handled once it runs.
  long long m_codesPending = 0;
  // Lives as long as the form: an action queued for a form that is gone does nothing.
  std::shared_ptr<char> m_alive = std::make_shared<char>();
  ScrollEngine m_scroll;
  FrameClock m_frameClock;
  // The smooth mode the pacing thread was last given.
  bool m_smoothApplied = false;
  std::shared_ptr<FrameSource> m_frameSource;
  bool m_framesWatched = false;
  // The UI thread's priority was set for the frames it waits for.
  bool m_uiPrioritySet = false;
  WindowSettings m_settings;
  ChangeTimer m_textChangeTimer;
  // From the start until the window is first shown: the start's settings come from one
  // read of the file.
  std::unique_ptr<IniFile::Load> m_startLoad;
  MessageText m_text;
  TDrawCtl_Thread* m_drawThread = nullptr;
  // The pacing thread's system thread, joined when the form goes.
  std::thread m_drawThreadRun;
  bool m_closeAllowed = false;
  bool m_finished = false;
  bool m_requesting = false;
  static constexpr int kGeometrySettleMs = 250;
  std::unique_ptr<UiTimer> m_settleTimer;

  // Changes made in one go (a load, a render) collect here and reach the window as one
  // request, when the outermost of them ends. They start from the intended geometry: what
  // the form asked for, as long as nobody but the window system answering has moved the
  // window since, and as long as its monitor is there (m_savedGeometry).
  MonitorPlacement m_savedGeometry;
  bool m_geometryAsked = false;
  int m_geometryChanges = 0;
  SavedGeometry::Rect m_geometryBase;
  SavedGeometry::Rect m_pendingGeometry;
  // The change loaded the geometry from the file: the window goes where it says.
  bool m_geometryReloaded = false;
  // How much wider than its settings the change's renders made the window.
  std::int32_t m_widening = 0;
  // The narrowest the user may make the window, as last handed to the face.
  std::int32_t m_minimumWidth = 0;

  // The size the last render wanted.
  std::optional<std::pair<std::int32_t, std::int32_t>> m_renderSize;

  std::atomic<long long> m_ticksPosted{0};  // counted by the pacing thread
  long long m_ticksHandled = 0;
  // Codes handled: acted on, merged into an action taken, or ignored.
  long long m_controlMessages = 0;
  // Codes ignored because they carried another settings file's key.
  long long m_foreignCodes = 0;
  long long m_frames = 0;
  long long m_presents = 0;
  // Opt-in log of every present (ZENTALINE_PRESENT_LOG=path): steady-clock nanoseconds and
  // the position, one line each, for the benchmark's measure of motion.
  std::FILE* m_presentLog = nullptr;
  std::int32_t m_imageWidth = 0;
  std::int32_t m_imageHeight = 0;
};

}  // namespace zentaline
