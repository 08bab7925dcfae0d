#include "main.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cerrno>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings_location.h"
#include "test_support.h"

using namespace zentaline::controller;

namespace {

using Log = std::vector<std::string>;

// The tray as the form drives it: every call is noted in one log, in order, with the
// starts of the caption windows and the drop of the instance server.
class FakeTray : public TrayShell {
 public:
  explicit FakeTray(Log& log) : m_log(log) {}

  void Attach(TFM_Main& form) override { this->form = &form; }
  void OpenControlChannel(std::uint32_t settingsKey) override {
    m_log.push_back("channel");
    key = settingsKey;
  }
  void Broadcast(zentaline::ControlCode code) override {
    m_log.push_back("broadcast " + std::to_string(code));
  }
  void BuildMenu(const std::vector<MenuItem>& layout) override {
    std::string menu = "menu";
    for (const MenuItem& item : layout)
      menu += item.kind == MenuItem::Env     ? " " + std::to_string(item.tag)
              : item.kind == MenuItem::About ? " about"
              : item.kind == MenuItem::Exit  ? " exit"
                                             : " -";
    m_log.push_back(menu);
  }
  void ShowTrayIcon() override { m_log.push_back("icon"); }
  void PopupMenu(ScreenPoint at) override {
    m_log.push_back("popup " + std::to_string(at.x) + "," + std::to_string(at.y));
  }
  void RemoveTrayIcon() override { m_log.push_back("icon removed"); }
  void DestroyMenu() override { m_log.push_back("menu destroyed"); }
  void ShowAboutBox() override {
    m_log.push_back("about");
    if (onAbout) onAbout();
  }
  void RaiseAboutBox() override { m_log.push_back("about raised"); }
  void OpenSettingsDialog(int n, zentaline::IniFile&, WatcherControl&) override {
    m_log.push_back("dialog " + std::to_string(n));
  }
  void DiscardSettingsDialog() override { m_log.push_back("dialog discarded"); }
  void ShowError(const std::string& message) override { m_log.push_back("error " + message); }
  void StartWatchTimer(int interval) override { m_log.push_back("timer " + std::to_string(interval)); }
  void StopWatchTimer() override { m_log.push_back("timer stop"); }
  void WatchForEnd(const ProcessInformation&, std::function<void()>) override {
    m_log.push_back("watch end");
  }
  void StopWatchingEnds() override { m_log.push_back("ends unwatched"); }
  void Later(std::function<void()> action) override { later.push_back(std::move(action)); }
  void EndLoop() override { m_log.push_back("end loop"); }

  // Runs what was handed to Later, as the loop would.
  void RunLater() {
    while (!later.empty()) {
      const std::function<void()> action = std::move(later.front());
      later.pop_front();
      action();
    }
  }

  TFM_Main* form = nullptr;
  std::function<void()> onAbout;
  std::deque<std::function<void()>> later;
  std::uint32_t key = zentaline::kEveryWindowKey;

 private:
  Log& m_log;
};

class FakeServer : public zentaline::platform::InstanceServer {
 public:
  explicit FakeServer(Log& log) : m_log(log) {}
  ~FakeServer() override { m_log.push_back("server dropped"); }

 private:
  Log& m_log;
};

// A form on a settings file with three windows to start, of which window 1 fails; the
// starts go into the log instead of starting programs.
class tray_form : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ini = m_dir.Write("zentaline.ini", "[SYSTEM]\nchildcount=3\nexename=draw\nreadinterval=500\n");
  }

  std::unique_ptr<TFM_Main> MakeForm() {
    auto form = std::make_unique<TFM_Main>(m_ini, tray, [this](TProcessInfo& record) {
      log.push_back(std::string("start ") + record.CommandLine());
      if (startThrows) throw std::runtime_error("no start");
      return std::string(record.CommandLine()) == "draw 1" ? ENOENT : 0;
    });
    form->ServeInstance(std::make_unique<FakeServer>(log));
    return form;
  }

  std::unique_ptr<TFM_Main> StartedForm() {
    std::unique_ptr<TFM_Main> form = MakeForm();
    form->FormCreate();
    log.clear();
    return form;
  }

  zentaline::test::TempDir m_dir;
  std::string m_ini;
  Log log;
  FakeTray tray{log};
  bool startThrows = false;
};

TEST_F(tray_form, start_opens_the_channel_before_any_child_and_lists_the_started_windows) {
  std::unique_ptr<TFM_Main> form = MakeForm();
  EXPECT_EQ(tray.form, form.get());
  form->FormCreate();
  EXPECT_EQ(log, (Log{"timer 500", "channel", "start draw 0", "start draw 1", "start draw 2",
                      "watch end", "watch end", "menu 2 0 - about - exit", "icon"}));
  // Only the started windows can be asked for.
  EXPECT_EQ(form->HandleInstanceRequest("settings 1"), static_cast<int>(Answer::NoSuchWindow));
  EXPECT_EQ(form->HandleInstanceRequest("settings 2"), static_cast<int>(Answer::Done));
  // The codes carry the key of the file however it was named, as its windows compute it.
  EXPECT_EQ(tray.key, zentaline::SettingsFileKey(zentaline::platform::CanonicalSettingsPath(m_ini)));
  EXPECT_NE(tray.key, zentaline::kEveryWindowKey);
}

// What keeps the file from giving windows, and each bad [SYSTEM] value, is told in one box
// once the loop runs, after the icon shows; a readable file without windows is not.
TEST_F(tray_form, an_unreadable_file_or_bad_system_values_are_told_in_one_box_on_the_loop) {
  const std::string directory = m_dir.File("a directory");
  std::filesystem::create_directory(directory);
  struct Case {
    const char* why;
    std::string path;
    std::string box;  // empty: none
  } cases[] = {
      {"a directory", directory,
       "設定ファイル " + directory + " はディレクトリです。キャプションウィンドウは開きません。"},
      {"an empty file", m_dir.Write("empty.ini", ""),
       "設定ファイル " + m_dir.File("empty.ini") + " は空です。キャプションウィンドウは開きません。"},
      {"a missing file", m_dir.File("missing.ini"),
       "設定ファイル " + m_dir.File("missing.ini") + " がありません。キャプションウィンドウは開きません。"},
      {"bad values", m_dir.Write("bad.ini", "[SYSTEM]\nchildcount=5000\nreadinterval=soon\n"),
       "'soon' は整数ではありません。\nセクション [SYSTEM]、キー readinterval、設定ファイル " +
           m_dir.File("bad.ini") +
           "\n\n'5000' は範囲（0～1000）の外です。最も近い 1000 を使います。\nセクション "
           "[SYSTEM]、キー childcount、設定ファイル " + m_dir.File("bad.ini")},
      {"no windows", m_dir.Write("none.ini", "[SYSTEM]\nchildcount=0\n"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    log.clear();
    TFM_Main form(c.path, tray, [](TProcessInfo&) { return 0; });
    form.FormCreate();
    EXPECT_EQ(log.back(), "icon") << "nothing before the loop";
    tray.RunLater();
    EXPECT_EQ(log.back(), c.box.empty() ? "icon" : "error " + c.box);
  }
}

TEST_F(tray_form, exit_stops_the_timer_before_code_1_and_frees_after_the_loop) {
  std::unique_ptr<TFM_Main> form = StartedForm();
  form->POP_Main_ExitClick();
  EXPECT_EQ(log, (Log{"server dropped", "timer stop", "broadcast 1", "icon removed", "end loop"}));

  log.clear();
  form->Close();
  form->POP_Main_ExitClick();
  EXPECT_EQ(log, Log{}) << "a second exit does nothing";

  form.reset();
  EXPECT_EQ(log, (Log{"dialog discarded", "ends unwatched", "menu destroyed"}));
}

TEST_F(tray_form, a_form_destroyed_without_its_close_closes_the_windows_but_leaves_the_loop_alone) {
  // The error box that shows a failed start runs a loop of its own, which must not end.
  startThrows = true;
  std::unique_ptr<TFM_Main> form = MakeForm();
  EXPECT_THROW(form->FormCreate(), std::runtime_error);
  log.clear();
  form.reset();
  EXPECT_EQ(log, (Log{"server dropped", "timer stop", "broadcast 1", "icon removed", "dialog discarded",
                      "ends unwatched", "menu destroyed"}));
}

TEST_F(tray_form, requests_are_answered_at_once_and_act_on_the_loop) {
  struct Case {
    const char* request;
    Log later;  // what follows when the loop runs
  };
  const Case cases[] = {
      {"about", {"about"}},
      {"settings 0", {"dialog 0"}},
      {"quit", {"server dropped", "timer stop", "broadcast 1", "icon removed", "end loop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    std::unique_ptr<TFM_Main> form = StartedForm();
    EXPECT_EQ(form->HandleInstanceRequest(c.request), static_cast<int>(Answer::Done));
    EXPECT_EQ(log, Log{}) << "nothing runs inside the request";
    tray.RunLater();
    EXPECT_EQ(log, c.later);
  }
}

TEST_F(tray_form, nothing_acts_once_closed) {
  struct Case {
    const char* name;
    std::function<void(TFM_Main&)> before;  // before the close, when it is queued
    std::function<void(TFM_Main&)> after;   // after the close
  };
  const auto none = [](TFM_Main&) {};
  const Case cases[] = {
      // The settings dialog's apply, finishing in a nested loop after the exit.
      {"watcher enabled", none, [](TFM_Main& f) { f.EnableWatcher(); }},
      {"about requested", [](TFM_Main& f) { f.AboutRequested(); }, none},
      {"settings requested", [](TFM_Main& f) { f.SettingsRequested(0); }, none},
      {"quit requested", [](TFM_Main& f) { f.QuitRequested(); }, none},
      {"about entry", none, [](TFM_Main& f) { f.POP_Main_AboutClick(); }},
      {"window entry", none, [](TFM_Main& f) { f.OpenSettingsDialog(2); }},
      {"tray menu", none, [](TFM_Main& f) { f.TrayIcon1MenuRequested({5, 5}); }},
      {"notification area back", none, [](TFM_Main& f) { f.TrayAreaCreated(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TFM_Main> form = StartedForm();
    c.before(*form);
    form->Close();
    log.clear();
    c.after(*form);
    tray.RunLater();
    EXPECT_EQ(log, Log{});
  }
}

TEST_F(tray_form, a_second_about_request_raises_the_open_box) {
  std::unique_ptr<TFM_Main> form = StartedForm();
  tray.onAbout = [&] { form->POP_Main_AboutClick(); };
  form->POP_Main_AboutClick();
  tray.onAbout = nullptr;
  form->POP_Main_AboutClick();
  EXPECT_EQ(log, (Log{"about", "about raised", "about"}));
}

TEST_F(tray_form, the_watcher_broadcasts_a_change_but_not_the_forms_own_write) {
  std::unique_ptr<TFM_Main> form = StartedForm();
  form->IniReadTimerTimer();
  EXPECT_EQ(log, Log{});

  zentaline::test::WriteBytes(m_ini, "[SYSTEM]\nchildcount=3\nexename=draw\nreadinterval=500\n[A]\n");
  form->IniReadTimerTimer();
  form->IniReadTimerTimer();
  EXPECT_EQ(log, Log{"broadcast 2"});

  log.clear();
  zentaline::test::WriteBytes(m_ini, "[SYSTEM]\n");
  form->TakeCurrentStampAsSeen();
  form->IniReadTimerTimer();
  EXPECT_EQ(log, Log{});
}

}  // namespace
