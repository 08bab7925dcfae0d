#include "window_look.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

using zentaline::IniFile;
using zentaline::controller::ApplyWindowLook;
using zentaline::controller::LoadWindowLook;
using zentaline::controller::WatcherControl;
using zentaline::controller::WindowLook;

namespace {

// Records the calls of an apply in order; the broadcast notes the file as it then is.
class RecordingWatcher : public WatcherControl {
 public:
  explicit RecordingWatcher(const std::string& ini) : m_ini(ini) {}

  void DisableWatcher() override { calls.push_back("disable"); }
  void TakeCurrentStampAsSeen() override { calls.push_back("stamp"); }
  void EnableWatcher() override { calls.push_back("enable"); }
  void Broadcast(zentaline::ControlCode code) override {
    calls.push_back("broadcast " + std::to_string(code));
    fileAtBroadcast = zentaline::test::ReadBytes(m_ini);
  }

  std::vector<std::string> calls;
  std::string fileAtBroadcast;

 private:
  std::string m_ini;
};

WindowLook BoldLook() {
  WindowLook look;
  look.backColor = 0x00ffffff;
  look.font = {"ＭＳ Ｐゴシック", 12, 0x00000000, zentaline::kFontBold};
  look.transparent = true;
  look.stayOnTop = false;
  return look;
}

}  // namespace

TEST(window_look, apply_writes_the_ten_keys_then_broadcasts_and_takes_the_stamp) {
  const zentaline::test::TempDir dir;
  const std::string ini = dir.Write("zentaline.ini", "[WINDOW1]\nmovepix=3\n[WINDOW2]\nfontsize=40\n");
  IniFile file(ini);
  RecordingWatcher watcher(ini);

  ApplyWindowLook(file, "WINDOW1", BoldLook(), watcher);

  EXPECT_EQ(watcher.calls,
            (std::vector<std::string>{"disable", "broadcast 0", "stamp", "enable"}));
  EXPECT_EQ(watcher.fileAtBroadcast,
            "[WINDOW1]\nmovepix=3\nbackcolor=00FFFFFF\nfontname=ＭＳ Ｐゴシック\nfontstylebold=1\n"
            "fontstyleitalic=0\nfontstyleunderline=0\nfontstylestrikeout=0\nfontsize=12\n"
            "fontcolor=00000000\ntransparent=1\nstayontop=0\n[WINDOW2]\nfontsize=40\n");
}

// A face with a line break would break the file's lines: the write is refused after the
// back colour went in, nothing is broadcast, and the watcher runs again so that its next
// tick reports what did reach the file.
TEST(window_look, a_refused_write_stops_the_apply_without_a_broadcast) {
  const zentaline::test::TempDir dir;
  const std::string ini = dir.Write("zentaline.ini", "[WINDOW0]\n");
  IniFile file(ini);
  RecordingWatcher watcher(ini);
  WindowLook look = BoldLook();
  look.font.name = "Face\n[WINDOW1]";

  EXPECT_THROW(ApplyWindowLook(file, "WINDOW0", look, watcher), zentaline::WriteError);

  EXPECT_EQ(watcher.calls, (std::vector<std::string>{"disable", "enable"}));
  EXPECT_EQ(zentaline::test::ReadBytes(ini), "[WINDOW0]\nbackcolor=00FFFFFF\n");
}

TEST(window_look, load_reads_the_section_and_keeps_what_came_before_a_malformed_colour) {
  const zentaline::test::TempDir dir;
  struct Case {
    const char* why;
    const char* section;
    bool throws;
    WindowLook expected;
  };
  const std::string ini = dir.Write(
      "zentaline.ini",
      "[WINDOW0]\nbackcolor=00112233\nfontname=IPAGothic\nfontstylebold=1\nfontstyleitalic=2\n"
      "fontstyleunderline=1\nfontstylestrikeout=1\nfontsize=20\nfontcolor=80445566\n"
      "transparent=5\nstayontop=1\n"
      "[WINDOW1]\nbackcolor=00112233\nfontname=IPAGothic\nfontsize=20\nfontcolor=zz\n"
      "transparent=1\n");
  WindowLook old;
  old.transparent = false;
  const Case cases[] = {
      // Italic is 2, not exactly 1: off. Transparency is any non-zero value. The font
      // colour's high byte is carried through.
      {"every key given", "WINDOW0", false,
       {0x00112233, {"IPAGothic", 20, 0x80445566, zentaline::kFontBold | zentaline::kFontUnderline |
                                                      zentaline::kFontStrikeout},
        true, true}},
      // Face and size are read before the font colour, transparency after it.
      {"malformed font colour", "WINDOW1", true,
       {0x00112233, {"IPAGothic", 20, old.font.color, 0}, false, false}},
      {"empty section: the defaults", "WINDOW9", false, WindowLook{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WindowLook look = old;
    if (c.throws) {
      EXPECT_THROW(LoadWindowLook(IniFile(ini), c.section, look), zentaline::ConvertError);
    } else {
      LoadWindowLook(IniFile(ini), c.section, look);
    }
    EXPECT_EQ(look.backColor, c.expected.backColor);
    EXPECT_EQ(look.font, c.expected.font);
    EXPECT_EQ(look.transparent, c.expected.transparent);
    EXPECT_EQ(look.stayOnTop, c.expected.stayOnTop);
  }
}
