// Many writers of the settings file at once, through the real programs: fifty caption
// windows closing together when the controller exits, windows killed in the middle of
// saving their geometry, and the dialog's look keys written by another process while
// twenty windows close. Nothing may be lost and the file must always parse.
// ZENTALINE_SOAK=1 raises the rounds.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ini_file.h"
#include "reliability_support.h"

namespace zentaline::test {
namespace {

std::map<std::string, std::string> AsStored(const XDesktop::Rect& r) {
  return {{"left", std::to_string(r.x)},
          {"top", std::to_string(r.y)},
          {"width", std::to_string(r.width)},
          {"height", std::to_string(r.height)}};
}

std::string CaptionSection(int i, const std::string& extra = "") {
  return "[WINDOW" + std::to_string(i) + "]\nfixedtext=window " + std::to_string(i) +
         "\nfontname=DejaVu Sans\nfontsize=8\nscrolldir=2\ndrawinterval=20\n" + extra;
}

// Waits for caption window i of `places` and moves it to places[i], for every i, so that
// the geometry it saves differs from the one it was started with.
void MoveCaptionWindows(XDesktop& x, const std::vector<XDesktop::Rect>& places) {
  for (std::size_t i = 0; i < places.size(); ++i) {
    xcb_window_t window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = CaptionWindow(x, std::to_string(i))) != 0; },
                          30s));
    RunXdotool({"windowmove", std::to_string(window), std::to_string(places[i].x),
                std::to_string(places[i].y)});
    ASSERT_TRUE(WaitUntil([&] { return x.Geometry(window) == places[i]; }));
  }
}

// Temporary files a writer left behind in `dir`.
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".zentaline.ini.tmp-", 0) == 0) found.push_back(name);
  }
  return found;
}

TEST(reliability_writes, fifty_windows_closing_with_the_controller_save_every_geometry) {
  constexpr int kWindows = 50;
  const int rounds = Soak() ? 20 : 2;
  XDesktop x;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    // No geometry in the file: every saved value is new, so a lost write shows as a
    // missing key, and the windows are moved so that every value differs.
    std::string content = "[SYSTEM]\nchildcount=" + std::to_string(kWindows) +
                          "\nreadinterval=0\nexename=" + bin("draw") + "\n";
    for (int i = 0; i < kWindows; ++i) content += CaptionSection(i);
    const std::string ini = dir.Write("zentaline.ini", content);
    Child controller = Child::Start({bin("controller")}, {.env = {"ZENTALINE_INI=" + ini}});

    std::vector<xcb_window_t> windows(kWindows);
    for (int i = 0; i < kWindows; ++i) {
      ASSERT_TRUE(WaitUntil([&] { return (windows[i] = CaptionWindow(x, std::to_string(i))) != 0; },
                            60s))
          << "window " << i << "\n" << controller.Errors();
    }
    std::vector<XDesktop::Rect> expected(kWindows);
    for (int i = 0; i < kWindows; ++i) {
      expected[i] = {(i % 10) * 120 + round, (i / 10) * 150 + 30, 100 + i, 40 + i};
      RunXdotool({"windowsize", std::to_string(windows[i]), std::to_string(expected[i].width),
                  std::to_string(expected[i].height)});
      RunXdotool({"windowmove", std::to_string(windows[i]), std::to_string(expected[i].x),
                  std::to_string(expected[i].y)});
    }
    for (int i = 0; i < kWindows; ++i)
      ASSERT_TRUE(WaitUntil([&] { return x.Geometry(windows[i]) == expected[i]; }))
          << "window " << i;

    controller.Signal(SIGTERM);
    const auto status = controller.Wait(30s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->exitCode, 0);
    ASSERT_TRUE(WaitUntil([] { return ProcessesOnThisDisplay("draw").empty(); }, 60s));
    int saved = 0;
    for (int i = 0; i < kWindows; ++i) {
      const auto stored = StoredGeometry(ini, "WINDOW" + std::to_string(i));
      EXPECT_EQ(stored, AsStored(expected[i])) << "window " << i;
      if (stored == AsStored(expected[i])) saved += 4;
    }
    std::printf("round %d: %d of %d geometry values saved\n", round, saved, 4 * kWindows);
  }
}

TEST(reliability_writes, window_killed_while_saving_leaves_a_file_that_parses) {
  constexpr int kAtOnce = 10;
  const int kills = Soak() ? 200 : 10;
  XDesktop x;
  TempDir dir;
  // Other sections that every write must carry over unchanged; a megabyte of them makes
  // each write last long enough for kills to land inside it.
  constexpr int kOthers = 20000;
  std::string others;
  for (int i = 0; i < kOthers; ++i)
    others += "[OTHER" + std::to_string(i) + "]\nvalue=" + std::string(40, 'a' + i % 26) + "\n";
  int partial = 0, untouched = 0, complete = 0;
  for (int done = 0; done < kills; done += kAtOnce) {
    std::string content = others;
    for (int i = 0; i < kAtOnce; ++i)
      content += CaptionSection(i, "left=" + std::to_string(20 + 100 * i) +
                                       "\ntop=100\nwidth=90\nheight=30\n");
    const std::string ini = dir.Write("zentaline.ini", content);
    std::vector<Caption> captions;
    for (int i = 0; i < kAtOnce; ++i) captions.push_back(StartCaption(dir, ini, std::to_string(i)));
    std::vector<XDesktop::Rect> moved(kAtOnce);
    for (int i = 0; i < kAtOnce; ++i) moved[i] = {25 + 100 * i + done % 7, 300 + done % 50, 90, 30};
    ASSERT_NO_FATAL_FAILURE(MoveCaptionWindows(x, moved));

    // Code 1, then each window killed a little later than the one before, so that the
    // kills land before, inside and after the writes, which queue for the lock.
    Broadcast({"1"});
    for (int i = 0; i < kAtOnce; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(500 * ((done / kAtOnce * 7 + i) % 48)));
      captions[i].process.Signal(SIGKILL);
    }
    for (Caption& caption : captions) ASSERT_TRUE(caption.process.Wait(10s));

    const IniFile file(ini);
    for (int i = 0; i < kOthers; i += 97)
      ASSERT_EQ(file.ReadString("OTHER" + std::to_string(i), "value", ""),
                std::string(40, 'a' + i % 26));
    for (int i = 0; i < kAtOnce; ++i) {
      SCOPED_TRACE("window " + std::to_string(i));
      const std::string section = "WINDOW" + std::to_string(i);
      EXPECT_EQ(file.ReadString(section, "fixedtext", ""), "window " + std::to_string(i));
      // Each key is written on its own, so a kill between two keys leaves some new ones.
      const auto stored = StoredGeometry(ini, section);
      const auto before = AsStored({20 + 100 * i, 100, 90, 30});
      const auto after = AsStored(moved[i]);
      ASSERT_EQ(stored.size(), 4u);
      int changed = 0;
      for (const auto& [key, value] : stored) {
        EXPECT_TRUE(value == before.at(key) || value == after.at(key)) << key << "=" << value;
        changed += value == after.at(key) && value != before.at(key);
      }
      if (changed == 0) ++untouched;
      else if (stored == after) ++complete;
      else ++partial;
    }
  }
  // The next write clears what killed writers left.
  IniFile(dir.File("zentaline.ini")).WriteString("OTHER0", "after", "1");
  EXPECT_TRUE(Leftovers(dir.path()).empty());
  std::printf("%d kills: %d before the write, %d between keys, %d after it\n", kills, untouched,
              partial, complete);
}

// The settings dialog's apply (the ten look keys of every window, written by another
// process) while twenty windows save their geometry.
TEST(reliability_writes, look_keys_written_while_twenty_windows_close_are_all_kept) {
  constexpr int kWindows = 20;
  const int rounds = Soak() ? 10 : 1;
  XDesktop x;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    std::string content;
    for (int i = 0; i < kWindows; ++i)
      content += CaptionSection(i, "left=" + std::to_string(30 + (i % 10) * 120) + "\ntop=" +
                                       std::to_string(100 + (i / 10) * 200) +
                                       "\nwidth=100\nheight=40\n");
    const std::string ini = dir.Write("zentaline.ini", content);
    std::vector<Caption> captions;
    for (int i = 0; i < kWindows; ++i) captions.push_back(StartCaption(dir, ini, std::to_string(i)));
    std::vector<XDesktop::Rect> shown(kWindows);
    for (int i = 0; i < kWindows; ++i)
      shown[i] = {30 + (i % 10) * 120 + 7, 100 + (i / 10) * 200 + 9, 100, 40};
    ASSERT_NO_FATAL_FAILURE(MoveCaptionWindows(x, shown));

    auto look = [](int window) {
      const std::string n = std::to_string(window);
      return std::vector<std::pair<std::string, std::string>>{
          {"backcolor", "00" + std::string(6, "0123456789ABCDEF"[window % 16])},
          {"fontname", "Face " + n},
          {"fontstylebold", "1"},
          {"fontstyleitalic", "0"},
          {"fontstyleunderline", "1"},
          {"fontstylestrikeout", "0"},
          {"fontsize", std::to_string(10 + window)},
          {"fontcolor", "00000" + std::string(3, "0123456789ABCDEF"[(window + 5) % 16])},
          {"transparent", "0"},
          {"stayontop", "1"}};
    };
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      char byte = 0;
      close(go[1]);
      if (read(go[0], &byte, 1) != 1) _exit(2);
      try {
        IniFile file(ini);
        for (int i = 0; i < kWindows; ++i)
          for (const auto& [key, value] : look(i))
            file.WriteString("WINDOW" + std::to_string(i), key, value);
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    close(go[0]);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    Broadcast({"1"});

    int writerStatus = 0;
    ASSERT_EQ(waitpid(writer, &writerStatus, 0), writer);
    EXPECT_TRUE(WIFEXITED(writerStatus) && WEXITSTATUS(writerStatus) == 0);
    for (Caption& caption : captions) {
      const auto status = caption.process.Wait(30s);
      ASSERT_TRUE(status);
      EXPECT_EQ(status->exitCode, 0);
    }
    const IniFile file(ini);
    for (int i = 0; i < kWindows; ++i) {
      SCOPED_TRACE("window " + std::to_string(i));
      const std::string section = "WINDOW" + std::to_string(i);
      EXPECT_EQ(StoredGeometry(ini, section), AsStored(shown[i]));
      for (const auto& [key, value] : look(i)) EXPECT_EQ(file.ReadString(section, key, ""), value) << key;
    }
  }
}

}  // namespace
}  // namespace zentaline::test
