#include "main.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "hit_test.h"
#include "ini_file.h"
#include "test_support.h"

namespace zentaline {
namespace {

using Calls = std::vector<std::string>;

std::string Text(const SavedGeometry::Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// The UI thread's queue, run by the test on its own thread.
class QueueUiThread final : public UiThread {
 public:
  void Post(std::function<void()> task) override {
    {
      const std::lock_guard lock(m_mutex);
      m_tasks.push_back(std::move(task));
    }
    m_posted.notify_all();
  }
  // Runs posted tasks as they come until `done` holds; false when none came for 30 s.
  bool RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::unique_lock lock(m_mutex);
      if (!m_posted.wait_for(lock, std::chrono::seconds(30), [&] { return !m_tasks.empty(); }))
        return false;
      std::function<void()> task = std::move(m_tasks.front());
      m_tasks.pop_front();
      lock.unlock();
      task();
    }
    return true;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_posted;
  std::deque<std::function<void()>> m_tasks;
};

// The display's frames as the test hands them out; it tells when a wait has begun.
class TestFrames final : public FrameSource {
 public:
  std::int64_t WaitForFrame() override {
    {
      const std::lock_guard lock(m_mutex);
      ++m_waits;
    }
    // A source the UI thread can watch is watched while smooth motion is on, never waited
    // on: nobody tells a waiting thread its frames, and the window would stop.
    if (watchable) ADD_FAILURE() << "the pacing thread waits for the frames of a watchable source";
    m_waiting.notify_all();
    return m_frames.WaitForFrame();
  }
  void Interrupt() override { m_frames.Interrupt(); }
  // A source that the UI thread can watch, when `watchable`; the test tells its frames.
  bool Watch(std::function<void(std::int64_t)> frame) override {
    if (!watchable) return false;
    watcher = std::move(frame);
    return true;
  }
  void Unwatch() override { watcher = nullptr; }
  void FrameArrived(std::int64_t timeNs) { m_frames.FrameArrived(timeNs); }
  int Waits() {
    const std::lock_guard lock(m_mutex);
    return m_waits;
  }

  bool watchable = false;
  std::function<void(std::int64_t)> watcher;
  // True once the pacing thread has begun a wait (false after 30 s without one).
  bool Waiting() {
    std::unique_lock lock(m_mutex);
    return m_waiting.wait_for(lock, std::chrono::seconds(30), [this] { return m_waits > 0; });
  }

 private:
  NotifiedFrameSource m_frames;
  std::mutex m_mutex;
  std::condition_variable m_waiting;
  int m_waits = 0;
};

// A timer that times out only when the test says so.
class FakeTimer final : public UiTimer {
 public:
  explicit FakeTimer(std::function<void()> timeout) : m_timeout(std::move(timeout)) {}
  void Start(int ms) override { m_interval = ms; }
  void Stop() override { m_interval = -1; }
  int RemainingTime() const override { return m_interval; }
  // Times out when running.
  void Elapse() {
    if (m_interval >= 0) m_timeout();
  }

 private:
  std::function<void()> m_timeout;
  int m_interval = -1;
};

// A window that records what the form asks of it. Its geometry is what it was last asked
// for; a render of a one-line layout is twice the font size high.
class FakeSurface final : public CaptionSurface {
 public:
  void SetStayOnTop(bool on) override { Log("stayontop " + std::to_string(on)); }
  void SetWindowColor(std::uint32_t) override {}
  void SetTransparent(bool on, std::uint32_t) override { Log("transparent " + std::to_string(on)); }
  SavedGeometry::Rect Geometry() const override { return geometry; }
  SavedGeometry::Rect ClientArea() const override {
    return {0, 0, geometry.width, geometry.height};
  }
  std::optional<SavedGeometry::Rect> RequestGeometry(const GeometryRequest& request) override {
    Log("request " + Text(request.rect));
    geometry = request.rect;
    return geometry;
  }
  GeometryLimits Limits() const override { return {-32768, 32767, 1, 32767}; }
  std::int32_t VirtualDesktopWidth() const override { return 1920; }
  double Dpi() const override { return 96.0; }
  std::vector<SavedGeometry::Rect> Monitors() const override { return monitors; }
  // As the X11 face's read of the monitors: the form hears of a change it missed.
  void CheckMonitors() override {
    if (const std::optional<SavedGeometry::Rect> seen = std::exchange(missedChange, {}))
      form->MonitorsChanged(*seen);
  }
  void SetClickThrough(bool on) override { Log("clickthrough " + std::to_string(on)); }
  void SetMinimumWidth(std::int32_t width) override { Log("minwidth " + std::to_string(width)); }
  RenderedImage Render(const RenderRequest& request) override {
    Log("render " + std::to_string(request.font.size));
    RenderedImage image;
    image.textWidth = 100;
    image.textHeight = request.font.size * 2;
    image.fontSize = request.font.size;
    image.outerHeight = image.textHeight;
    if (request.scrollDir >= 2) {
      image.outerHeight.reset();
      image.minOuterWidth = verticalWidth;
    }
    image.imageWidth = 200;
    image.imageHeight = image.textHeight;
    return image;
  }
  void Present(std::int32_t x, std::int32_t y) override {
    presents.push_back(std::to_string(x) + "," + std::to_string(y));
  }
  void DropImage() override { Log("drop"); }
  // Each tick reaches the form through the UI thread's queue.
  bool PostTick() override {
    ++ticksPosted;
    ui->Post([this] { form->DrawTick(); });
    return true;
  }
  std::shared_ptr<FrameSource> Frames() override { return frames; }
  bool FrameVisible() const override { return visible; }
  std::shared_ptr<UiThread> UiLoop() override { return ui; }
  std::unique_ptr<UiTimer> MakeTimer(std::function<void()> timeout) override {
    auto timer = std::make_unique<FakeTimer>(std::move(timeout));
    timers.push_back(timer.get());
    return timer;
  }
  // The timers still running time out.
  void ElapseTimers() {
    for (FakeTimer* timer : timers) timer->Elapse();
  }
  // As a window system's close does: straight back into the form's close path.
  void RequestClose() override {
    Log("close");
    if (form->CloseRequested()) Log("closed");
  }
  void EndProgram() override { Log("end"); }
  void ShowError(const std::string& message) override { Log("error " + message); }
  void ShowCurrentException() override { Log("exception"); }
  void SaveTickReport(const std::string&) override {}
  void Later(std::function<void()> task) override { later.push_back(std::move(task)); }
  // Runs what was handed to Later, as the loop would, until nothing is left.
  void RunLater() {
    while (!later.empty()) {
      const std::function<void()> task = std::move(later.front());
      later.pop_front();
      task();
    }
  }

  Calls TakeCalls() { return std::exchange(calls, {}); }

  TFM_Main* form = nullptr;
  SavedGeometry::Rect geometry = kCaptionLayout;
  std::vector<SavedGeometry::Rect> monitors;
  // A change of the monitors the form has not heard of, with the geometry the window had
  // before it; CheckMonitors tells it.
  std::optional<SavedGeometry::Rect> missedChange;
  // The width a vertical layout's widest line needs.
  std::int32_t verticalWidth = 100;
  std::shared_ptr<QueueUiThread> ui = std::make_shared<QueueUiThread>();
  std::atomic<int> ticksPosted{0};
  std::vector<FakeTimer*> timers;  // owned by the form
  std::deque<std::function<void()>> later;
  Calls calls;
  std::vector<std::string> presents;
  std::shared_ptr<TestFrames> frames = std::make_shared<TestFrames>();
  bool visible = true;

 private:
  void Log(std::string call) { calls.push_back(std::move(call)); }
};

constexpr char kWindow[] =
    "[WINDOW0]\r\nleft=10\r\ntop=20\r\nwidth=300\r\nheight=40\r\nfontsize=12\r\n"
    "drawinterval=1000\r\nfixedtext=Hello\r\n";

// kWindow with `keys` in front of its own (the first of a key counts).
std::string WindowWith(const std::string& keys) {
  return "[WINDOW0]\r\n" + keys + (kWindow + std::string_view("[WINDOW0]\r\n").size());
}

class CaptionForm : public ::testing::Test {
 protected:
  void Start(const std::string& ini) {
    m_ini = m_dir.Write("zentaline.ini", ini);
    m_form = std::make_unique<TFM_Main>("0", m_ini, m_surface);
    m_surface.form = m_form.get();
    m_form->FormCreate();
  }
  void Show() {
    m_form->FirstShow();
    m_form->ShowLoadErrors();
  }
  void Rewrite(const std::string& ini) { m_dir.Write("zentaline.ini", ini); }
  // Delivers `codes` as one batch that the window receives before it acts, with `key`,
  // then lets the loop run.
  void Send(const std::vector<std::int32_t>& codes, std::uint32_t key = kEveryWindowKey) {
    for (const std::int32_t code : codes) m_form->ControlMessage(code, key);
    m_surface.RunLater();
  }
  std::int32_t Saved(const char* key) const {
    const IniFile file(m_ini);
    return file.ReadInteger("WINDOW0", key, -1);
  }

  test::TempDir m_dir;
  std::string m_ini;
  FakeSurface m_surface;
  std::unique_ptr<TFM_Main> m_form;
};

TEST_F(CaptionForm, first_show_is_one_request_and_one_render_from_the_file) {
  Start(kWindow);
  EXPECT_EQ(m_surface.TakeCalls(), Calls{});
  Show();
  // The render's height (twice the font size) is part of the same request.
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"render 12", "request 10,20 300x24"}));
}

// Each row: what the file says next, the codes that come before the window acts on them
// and the settings file they are meant for, and what the window is asked for.
TEST_F(CaptionForm, control_codes_reload_render_and_close) {
  enum Key { Every, Own, Other };
  struct Case {
    const char* name;
    std::string extra;  // keys added to the window's section before the codes
    std::vector<std::int32_t> codes;
    Calls calls;
    Key key = Every;
  };
  const std::vector<Case> cases = {
      {"look, nothing changed", "", {0}, {"render 12"}},
      {"look, new font size", "fontsize=20\r\n", {0}, {"render 20", "request 10,20 300x40"}},
      // The look reloads neither the position nor the size.
      {"look leaves the geometry", "left=99\r\nwidth=500\r\n", {0}, {"render 12"}},
      {"all, new place and size in one request", "left=99\r\ntop=7\r\nwidth=500\r\nfontsize=20\r\n",
       {2}, {"render 20", "request 99,7 500x40"}},
      {"all, the stay-on-top switched", "stayontop=1\r\n", {2}, {"stayontop 1", "render 12"}},
      {"unknown code", "left=99\r\n", {7, -1}, {}},
      {"close while the pacing thread runs", "", {1}, {"close"}},
      // Codes that come before the window has acted are merged: one reload covers them.
      {"a flood of reloads: one full reload", "left=99\r\nfontsize=20\r\n", {0, 2, 0, 2, 2, 0},
       {"render 20", "request 99,20 300x40"}},
      {"unknown codes among looks: one look", "fontsize=20\r\n", {7, 0, -1, 0},
       {"render 20", "request 10,20 300x40"}},
      // A close overtakes the reloads before and after it.
      {"close among reloads: the close alone", "fontsize=20\r\n", {2, 0, 1, 2, 0}, {"close"}},
      // Codes carry the key of the settings file they are meant for.
      {"the window's own file", "fontsize=20\r\n", {0}, {"render 20", "request 10,20 300x40"}, Own},
      {"another file's close and reload", "fontsize=20\r\n", {2, 1}, {}, Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_form.reset();
    m_surface.geometry = kCaptionLayout;
    Start(kWindow);
    Show();
    m_surface.TakeCalls();
    Rewrite(WindowWith(c.extra));
    const std::uint32_t own = m_form->SettingsKey();
    Send(c.codes, c.key == Every ? kEveryWindowKey : c.key == Own ? own : own ^ 0x80000000u);
    EXPECT_EQ(m_surface.TakeCalls(), c.calls);
    // Every code counts as handled once the window has acted on what it was merged into.
    const std::string report = m_form->TickReport();
    EXPECT_NE(report.find("\ncontrol " + std::to_string(c.codes.size()) + "\nforeign " +
                          std::to_string(c.key == Other ? c.codes.size() : 0) + "\n"),
              std::string::npos)
        << report;
  }
}

// The window's key is that of its settings file however the path names it.
TEST_F(CaptionForm, the_settings_key_is_the_files_under_any_of_its_names) {
  Start(kWindow);
  const std::uint32_t own = m_form->SettingsKey();
  EXPECT_NE(own, kEveryWindowKey);
  FakeSurface surface;
  EXPECT_EQ(TFM_Main("0", m_dir.path() + "/./zentaline.ini", surface).SettingsKey(), own);
  EXPECT_EQ(TFM_Main("0", m_dir.path() + "/sub/../zentaline.ini", surface).SettingsKey(), own);
  EXPECT_NE(TFM_Main("0", m_dir.File("other.ini"), surface).SettingsKey(), own);
}

// A window manager that keeps the window taller than asked and answers every request by
// placing it anew (sway centres a floating window): a pass of the line that renders the
// same size again must not ask for it, or the window jumps back at every pass.
TEST_F(CaptionForm, a_size_the_window_system_changed_is_not_asked_again_at_each_pass) {
  Start(WindowWith("drawinterval=1\r\nmovepix=200\r\n"));
  Show();
  m_surface.TakeCalls();
  m_surface.geometry = {440, 487, 300, 50};
  int renders = 0;
  Calls calls;
  ASSERT_TRUE(m_surface.ui->RunUntil([&] {
    for (const std::string& call : m_surface.TakeCalls()) {
      if (call.starts_with("render")) ++renders;
      calls.push_back(call);
    }
    return renders >= 3;
  }));
  EXPECT_EQ(calls, (Calls{"render 12", "render 12", "render 12"}));
  // A new size from the settings is asked for, from where the window stands.
  Rewrite(WindowWith("drawinterval=1\r\nmovepix=200\r\nfontsize=20\r\n"));
  Send({0});
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"render 20", "request 440,487 300x40"}));
  m_form->EndSession();
}

// Wine relays the window manager's answers late: after a reload's request returned, the
// answer to an earlier request (and one mixing two) moves the window back.
TEST_F(CaptionForm, late_answers_to_earlier_requests_are_followed_by_the_last_one_once_quiet) {
  Start(kWindow);
  Show();
  Rewrite(WindowWith("left=70\r\nwidth=400\r\n"));
  Send({2});
  m_surface.TakeCalls();
  const SavedGeometry::Rect screen{0, 0, 1920, 1080};
  const SavedGeometry::Rect lateAnswers[] = {{10, 20, 300, 24}, {70, 20, 300, 24}};
  for (const SavedGeometry::Rect& late : lateAnswers) {
    m_surface.geometry = late;
    m_form->GeometryAnswered(late, screen);
  }
  EXPECT_EQ(m_surface.TakeCalls(), Calls{}) << "asked only once the reports have stopped";
  // A new line meanwhile starts from what the form asked for, not from the late answers.
  EXPECT_EQ(m_surface.Geometry().width, 300);
  // A few times per request, so that a window system that keeps answering so is not fought.
  Calls expected;
  for (int attempt = 0; attempt < 5; ++attempt) {
    m_surface.ElapseTimers();
    if (attempt < 3) expected.push_back("request 70,20 400x24");
    m_surface.geometry = lateAnswers[attempt % 2];
    m_form->GeometryAnswered(m_surface.geometry, screen);
  }
  EXPECT_EQ(m_surface.TakeCalls(), expected);
  // A close (one that does not wait for the pacing thread) saves the last request.
  m_form->EndSession();
  ASSERT_TRUE(m_form->Finished());
  EXPECT_EQ(Saved("width"), 400);
  EXPECT_EQ(Saved("left"), 70);
  m_surface.TakeCalls();
  m_form->GeometryAnswered(lateAnswers[0], screen);
  m_surface.ElapseTimers();
  EXPECT_EQ(m_surface.TakeCalls(), Calls{}) << "nothing after the close";
}

TEST_F(CaptionForm, nothing_acts_once_closed) {
  Start(kWindow);
  Show();
  ASSERT_TRUE(m_surface.ui->RunUntil([&] { return m_surface.ticksPosted > 0; }));
  m_form->EndSession();
  ASSERT_TRUE(m_form->Finished());
  m_surface.TakeCalls();
  Rewrite(WindowWith("left=99\r\nfontsize=20\r\nstayontop=1\r\n"));
  Send({0, 1, 2});
  m_form->DrawTick();
  EXPECT_TRUE(m_form->CloseRequested());
  EXPECT_EQ(m_surface.TakeCalls(), Calls{});
  EXPECT_NE(m_form->TickReport().find("control 3\n"), std::string::npos);
}

TEST_F(CaptionForm, the_start_reads_the_file_once_until_the_first_show) {
  Start(WindowWith("stayontop=1\r\n"));
  Rewrite("[WINDOW0]\r\nleft=500\r\ntop=600\r\nwidth=100\r\nfontsize=30\r\nstayontop=0\r\n");
  Show();
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"stayontop 1", "render 12", "request 10,20 300x24"}));
  // A reload reads the file as it is now.
  Send({2});
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"stayontop 0", "render 30", "request 500,600 100x60"}));
}

TEST_F(CaptionForm, a_close_waits_for_the_pacing_thread_and_saves_where_the_window_stands) {
  Start(kWindow);
  Show();
  ASSERT_TRUE(m_surface.ui->RunUntil([&] { return m_surface.ticksPosted > 0; }));
  m_form->DrawTick();
  // The user moves the window.
  m_form->MovedByUser();
  m_surface.geometry = {50, 60, 310, 24};
  m_surface.TakeCalls();

  // Refused while the thread sleeps its 1000 ms; asking again changes nothing.
  EXPECT_FALSE(m_form->CloseRequested());
  EXPECT_FALSE(m_form->CloseRequested());
  EXPECT_EQ(m_surface.TakeCalls(), Calls{});
  EXPECT_EQ(Saved("left"), 10);

  // The thread's end re-enters the close path at once.
  ASSERT_TRUE(m_surface.ui->RunUntil([&] { return m_form->Finished(); }));
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"close", "drop", "end", "closed"}));
  EXPECT_EQ(Saved("left"), 50);
  EXPECT_EQ(Saved("top"), 60);
  EXPECT_EQ(Saved("width"), 310);
  // The height is the text's, as before the move: the file's stays.
  EXPECT_EQ(Saved("height"), 40);
  EXPECT_TRUE(m_form->CloseRequested());
  EXPECT_EQ(m_surface.TakeCalls(), Calls{});
}

TEST_F(CaptionForm, log_off_closes_without_waiting) {
  Start(kWindow);
  Show();
  m_surface.TakeCalls();
  EXPECT_FALSE(m_form->QueryEndSession());
  m_form->EndSession();
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"drop", "end"}));
  EXPECT_EQ(Saved("left"), 10);
  EXPECT_EQ(Saved("height"), 40);
}

TEST_F(CaptionForm, a_window_never_shown_closes_at_once_and_writes_nothing) {
  Start(kWindow);
  EXPECT_TRUE(m_form->CloseRequested());
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"drop", "end"}));
  EXPECT_EQ(m_dir.Read("zentaline.ini"), kWindow);
}

// A smooth window's pacing thread waits for the display's frames: each one runs the steps
// due by its time and presents once, and nothing while the window cannot be seen.
TEST_F(CaptionForm, a_smooth_window_presents_once_a_frame_at_the_steps_due) {
  Start(WindowWith("smooth=1\r\ndrawinterval=8\r\nmovepix=1\r\n"));
  Show();
  const auto frame = [&](std::int64_t ms) {
    const long long before = m_surface.ticksPosted;
    m_surface.frames->FrameArrived(1'000'000'000 + ms * 1'000'000);
    return m_surface.ui->RunUntil([&] {
      return m_surface.ticksPosted > before && m_form->OutstandingTicks() == 0;
    });
  };
  // The first frame runs the first step: the image at the right edge of its 300 pixels.
  ASSERT_TRUE(frame(0));
  EXPECT_EQ(m_surface.presents, std::vector<std::string>{"300,0"});
  // 20 ms on, the steps of 8 and 16 ms have come too.
  ASSERT_TRUE(frame(20));
  EXPECT_EQ(m_surface.presents, (std::vector<std::string>{"300,0", "298,0"}));
  // No step due, nothing new to show.
  ASSERT_TRUE(frame(22));
  EXPECT_EQ(m_surface.presents.size(), 2u);
  // Hidden: no step, no present; shown again, the motion goes on from where it stood.
  m_surface.visible = false;
  ASSERT_TRUE(frame(40));
  EXPECT_EQ(m_surface.presents.size(), 2u);
  m_surface.visible = true;
  ASSERT_TRUE(frame(300));
  EXPECT_EQ(m_surface.presents.back(), "297,0");
  EXPECT_NE(m_form->TickReport().find("handled 4\n"), std::string::npos) << m_form->TickReport();
}

// The close waits for the pacing thread, which is waiting for a frame that never comes.
TEST_F(CaptionForm, a_close_while_waiting_for_a_frame_completes) {
  Start(WindowWith("smooth=1\r\n"));
  Show();
  m_surface.TakeCalls();
  // The thread waits for its first frame.
  ASSERT_TRUE(m_surface.frames->Waiting());
  EXPECT_FALSE(m_form->CloseRequested());
  ASSERT_TRUE(m_surface.ui->RunUntil([&] { return m_form->Finished(); }));
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"close", "drop", "end", "closed"}));
  EXPECT_EQ(Saved("left"), 10);
}

// Where the UI thread watches the frames itself, each one it is told of runs the steps due
// and presents on that thread; the pacing thread waits for nothing but its stop, so that
// the close handshake stays, and the watch ends with the close. Switched to classic, the
// window paces by ticks again.
TEST_F(CaptionForm, a_smooth_window_whose_frames_the_ui_thread_watches) {
  m_surface.frames->watchable = true;
  Start(WindowWith("smooth=1\r\ndrawinterval=8\r\nmovepix=1\r\n"));
  Show();
  ASSERT_TRUE(m_surface.frames->watcher);
  m_surface.frames->watcher(1'000'000'000);
  m_surface.frames->watcher(1'020'000'000);
  EXPECT_EQ(m_surface.presents, (std::vector<std::string>{"300,0", "298,0"}));
  EXPECT_EQ(m_surface.ticksPosted, 0);
  EXPECT_NE(m_form->TickReport().find("posted 2\nhandled 3\n"), std::string::npos)
      << m_form->TickReport();

  Rewrite(WindowWith("smooth=0\r\ndrawinterval=1\r\nmovepix=1\r\n"));
  Send({2});
  EXPECT_FALSE(m_surface.frames->watcher);
  ASSERT_TRUE(m_surface.ui->RunUntil([&] { return m_surface.presents.size() > 3; }));
  Rewrite(WindowWith("smooth=1\r\ndrawinterval=8\r\nmovepix=1\r\n"));
  Send({2});
  ASSERT_TRUE(m_surface.frames->watcher);
  EXPECT_EQ(m_surface.frames->Waits(), 0);

  m_surface.TakeCalls();
  EXPECT_FALSE(m_form->CloseRequested());
  ASSERT_TRUE(m_surface.ui->RunUntil([&] { return m_form->Finished(); }));
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"close", "drop", "end", "closed"}));
  EXPECT_FALSE(m_surface.frames->watcher);
  EXPECT_EQ(m_surface.frames->Waits(), 0);
}

// Two monitors side by side, 1280 x 1024 each.
const std::vector<SavedGeometry::Rect> kTwoMonitors{{0, 0, 1280, 1024}, {1280, 0, 1280, 1024}};

TEST_F(CaptionForm, monitors_that_come_and_go_move_the_window_and_leave_its_saved_place) {
  m_surface.monitors = kTwoMonitors;
  Start(WindowWith("left=1500\r\n"));
  Show();
  m_surface.TakeCalls();
  const SavedGeometry::Rect home{1500, 20, 300, 24};
  ASSERT_EQ(m_surface.geometry, home);

  // The right monitor goes: onto the left one.
  m_surface.monitors = {kTwoMonitors[0]};
  m_form->MonitorsChanged(home);
  EXPECT_EQ(m_surface.TakeCalls(), Calls{"request 980,20 300x24"});
  // A new line's height keeps the window where it is now.
  Send({0});
  EXPECT_EQ(m_surface.TakeCalls(), Calls{"render 12"});
  // It comes back: the window returns.
  m_surface.monitors = kTwoMonitors;
  m_form->MonitorsChanged(m_surface.geometry);
  EXPECT_EQ(m_surface.TakeCalls(), Calls{"request 1500,20 300x24"});

  // Gone again, and the window closes away from home: its own place is saved.
  m_surface.monitors = {kTwoMonitors[0]};
  m_form->MonitorsChanged(m_surface.geometry);
  m_form->EndSession();
  EXPECT_EQ(Saved("left"), 1500);
}

// The window system moved the window off its place as its monitor went, before the form
// heard of the change: the close reads the monitors, and the window keeps its place.
TEST_F(CaptionForm, a_close_hears_of_monitors_it_missed) {
  m_surface.monitors = kTwoMonitors;
  Start(WindowWith("left=1500\r\n"));
  Show();
  m_surface.missedChange = m_surface.geometry;
  m_surface.monitors = {kTwoMonitors[0]};
  m_surface.geometry = {1220, 20, 300, 24};
  m_form->EndSession();
  EXPECT_EQ(Saved("left"), 1500);
}

TEST_F(CaptionForm, a_window_loaded_on_no_monitor_is_shown_on_one_and_saves_what_it_loaded) {
  m_surface.monitors = {kTwoMonitors[0]};
  Start(WindowWith("left=-2000\r\ntop=3000\r\n"));
  Show();
  EXPECT_EQ(m_surface.TakeCalls(),
            (Calls{"render 12", "request -2000,3000 300x24", "request 0,1000 300x24"}));
  m_form->EndSession();
  EXPECT_EQ(Saved("left"), -2000);
  EXPECT_EQ(Saved("top"), 3000);
}

TEST_F(CaptionForm, monitor_key_places_and_saves_relative_to_that_monitor) {
  m_surface.monitors = kTwoMonitors;
  Start("[WINDOW0]\r\nmonitor=1\r\nleft=10\r\ntop=20\r\nfixedtext=Hello\r\n"
        "drawinterval=1000\r\n");
  Show();
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"render 12", "request 1290,20 1280x24"}));
  m_form->MovedByUser();
  m_surface.geometry = {1400, 30, 1280, 24};
  m_form->EndSession();
  EXPECT_EQ(Saved("left"), 120);
  EXPECT_EQ(Saved("top"), 30);
  EXPECT_EQ(Saved("width"), -1) << "the monitor's width, as the file says";
}

// The size keys are written only where somebody but the settings and the text changed the
// size; a move alone, or a size the text gives, leaves them as the file has them.
TEST_F(CaptionForm, a_close_writes_the_sizes_somebody_changed) {
  struct Case {
    const char* why;
    std::function<void()> events;
    std::int32_t width, height;  // saved
  };
  const Case cases[] = {
      {"nobody", [] {}, 300, 40},
      {"a drag that moves",
       [this] {
         m_form->MovedByUser();
         m_surface.geometry = {50, 60, 300, 24};
       },
       300, 40},
      {"a drag of the right edge",
       [this] {
         m_form->MovedByUser();
         m_surface.geometry = {10, 20, 450, 24};
       },
       450, 40},
      {"another program's resize, then a new font's height",
       [this] {
         m_surface.geometry = {10, 20, 450, 24};
         Rewrite(WindowWith("fontsize=20\r\n"));
         Send({0});
       },
       450, 40},
      {"a drag the face follows itself",
       [this] {
         m_form->MovedByUser();
         m_form->ChangeGeometry([](SavedGeometry::Rect& g) { g.width = 420; }, true);
       },
       420, 40},
      {"a new font's height held back during a drag, then applied",
       [this] {
         m_form->MovedByUser();
         m_form->ChangeGeometry([](SavedGeometry::Rect& g) { g.height = 60; }, false);
       },
       300, 40},
      {"a drag, then an edit of the width",
       [this] {
         m_form->MovedByUser();
         m_surface.geometry = {10, 20, 450, 24};
         Rewrite(WindowWith("width=500\r\n"));
         Send({2});
       },
       500, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    m_form.reset();
    m_surface.geometry = kCaptionLayout;
    Start(kWindow);
    Show();
    c.events();
    m_form->EndSession();
    EXPECT_EQ(Saved("width"), c.width);
    EXPECT_EQ(Saved("height"), c.height);
  }
  // Sizes the file leaves to the desktop and the text stay so.
  m_form.reset();
  Start("[WINDOW0]\r\nleft=10\r\nwidth=0\r\nfixedtext=Hello\r\ndrawinterval=1000\r\n");
  Show();
  m_form->EndSession();
  EXPECT_EQ(Saved("width"), 0);
  EXPECT_EQ(Saved("height"), -1);
}

// Code 2 moves or resizes the window only when a geometry key changed in the file; then
// the window goes where the file says, also where the window system had put it elsewhere.
TEST_F(CaptionForm, code_2_keeps_a_drag_unless_the_geometry_was_edited) {
  Start(kWindow);
  Show();
  m_form->MovedByUser();
  m_surface.geometry = {50, 400, 300, 24};
  m_surface.TakeCalls();
  Rewrite(WindowWith("movepix=3\r\n"));
  Send({2});
  EXPECT_EQ(m_surface.TakeCalls(), Calls{"render 12"});
  Rewrite(WindowWith("movepix=3\r\nheight=50\r\n"));
  Send({2});
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"render 12", "request 10,20 300x24"}));
  // The window system keeps it elsewhere; a mended width brings it back.
  m_surface.geometry = {-700, 20, 300, 24};
  Rewrite(WindowWith("movepix=3\r\nheight=50\r\nwidth=800\r\n"));
  Send({2});
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"render 12", "request 10,20 800x24"}));
  m_form->EndSession();
  EXPECT_EQ(Saved("top"), 20);
}

// A size beyond the desktop is cut to it; a vertical window that its text widens past its
// monitor is shown within it, and keeps the place and width it was given.
TEST_F(CaptionForm, sizes_beyond_the_desktop_and_widened_windows_keep_to_the_monitors) {
  struct Case {
    const char* why;
    std::string keys;
    std::int32_t verticalWidth;
    std::string request;
  };
  const Case cases[] = {
      {"a huge width", "width=30000\r\n", 100, "request 10,20 2560x24"},
      {"a huge height", "scrolldir=2\r\nheight=20000\r\n", 100, "request 10,20 300x1024"},
      {"widened past the right monitor's edge", "scrolldir=2\r\nleft=2300\r\nwidth=100\r\n",
       400, "request 2160,20 400x40"},
      {"widened by less than it stood past the edge", "scrolldir=2\r\nleft=2500\r\nwidth=100\r\n",
       150, "request 2450,20 150x40"},
      {"widened, still on its monitor", "scrolldir=2\r\nleft=100\r\nwidth=100\r\n", 400,
       "request 100,20 400x40"},
      {"widened beyond its monitor's width", "scrolldir=2\r\nleft=1400\r\nwidth=100\r\n", 2000,
       "request 1280,20 2000x40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    m_form.reset();
    m_surface.geometry = kCaptionLayout;
    m_surface.monitors = kTwoMonitors;
    m_surface.verticalWidth = c.verticalWidth;
    m_surface.TakeCalls();
    Start(WindowWith(c.keys));
    Show();
    Calls expected{"render 12", c.request};
    if (c.keys.starts_with("scrolldir=2"))
      expected.insert(expected.begin() + 1, "minwidth " + std::to_string(c.verticalWidth));
    EXPECT_EQ(m_surface.TakeCalls(), expected);
    const std::string before = m_dir.Read("zentaline.ini");
    m_form->EndSession();
    EXPECT_EQ(m_dir.Read("zentaline.ini"), before) << "the file's geometry, as it was";
  }
}

// A block window's widest line is the narrowest the user may drag it to: the face hears of
// that minimum whenever it changes, and a drag the face follows itself stops there.
TEST_F(CaptionForm, a_block_window_is_dragged_no_narrower_than_its_widest_line) {
  struct Case {
    const char* why;
    std::function<void()> events;
    Calls minimums;  // what the face was told after the first show
    std::int32_t x, width;  // saved: a width the text gave is not the user's
  };
  const auto drag = [this](HitCode code, std::int32_t dx) {
    m_form->MovedByUser();
    const SavedGeometry::Rect start = m_surface.geometry;
    m_form->ChangeGeometry(
        [&](SavedGeometry::Rect& g) { g = DraggedGeometry(code, start, dx, 0, g); }, true);
  };
  const Case cases[] = {
      {"the right edge far past the widest line", [&] { drag(HTRIGHT, -280); }, {}, 10, 100},
      {"the left edge far past it", [&] { drag(HTLEFT, 280); }, {}, 210, 100},
      {"the right edge wider", [&] { drag(HTRIGHT, 150); }, {}, 10, 450},
      {"a wider line, then a drag", [&] {
         m_surface.verticalWidth = 180;
         Send({0});
         drag(HTRIGHT, -280);
       }, {"minwidth 180"}, 10, 180},
      {"a line wider than the desktop", [&] {
         m_surface.verticalWidth = 3000;
         Send({0});
       }, {"minwidth 2560"}, 10, 300},
      {"sideways scrolling again", [&] {
         Rewrite(WindowWith("scrolldir=0\r\n"));
         Send({2});
         drag(HTRIGHT, -280);
       }, {"minwidth 0"}, 10, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    m_form.reset();
    m_surface.geometry = kCaptionLayout;
    m_surface.monitors = kTwoMonitors;
    m_surface.verticalWidth = 100;
    m_surface.TakeCalls();
    Start(WindowWith("scrolldir=2\r\n"));
    Show();
    const Calls shown = m_surface.TakeCalls();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "minwidth 100"), shown.end());
    c.events();
    Calls told;
    for (const std::string& call : m_surface.TakeCalls())
      if (call.starts_with("minwidth")) told.push_back(call);
    EXPECT_EQ(told, c.minimums);
    m_form->EndSession();
    EXPECT_EQ(Saved("left"), c.x);
    EXPECT_EQ(Saved("width"), c.width);
  }
}

TEST_F(CaptionForm, clickthrough_follows_code_2) {
  Start(WindowWith("clickthrough=1\r\n"));
  Show();
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"clickthrough 1", "render 12", "request 10,20 300x24"}));
  Rewrite(kWindow);
  Send({0});
  EXPECT_EQ(m_surface.TakeCalls(), Calls{"render 12"}) << "the look alone leaves it";
  Send({2});
  EXPECT_EQ(m_surface.TakeCalls(), (Calls{"clickthrough 0", "render 12"}));
}

}  // namespace
}  // namespace zentaline
