#include "window_look.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

// WORKAROUND: GCC 12 at -O2 reports the std::string members of the case tables below as
// maybe used uninitialized (a false positive of its inlining of aggregate arrays).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using zentaline::IniFile;
using zentaline::kFontBold;
using zentaline::kFontItalic;
using zentaline::kFontStrikeout;
using zentaline::kFontUnderline;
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

const std::vector<std::string> kApplyCalls{"disable", "broadcast 0", "stamp", "enable"};

// The error's first line: what the conversion error says about the value itself.
std::string FirstLine(const std::string& message) { return message.substr(0, message.find('\n')); }

}  // namespace

// The dialog loads a section, the user edits some of it, the apply writes: only what the
// user changed from what was loaded reaches the file, every other byte stays.
TEST(window_look, apply_writes_only_the_keys_the_user_changed) {
  // Values that a rewrite would change: a malformed colour, lower-case hex, a style
  // of 7 and a transparency of 3 (both outside their range: off), and keys that are missing.
  const std::string section =
      "[WINDOW1]\r\nbackcolor=red\r\nfontname=IPAMincho\r\nfontstyleitalic=7\r\n"
      "fontsize=30\r\nfontcolor=00ff00ff\r\ntransparent=3\r\nmovepix=2\r\n";
  const std::string other = "[WINDOW2]\r\nfontsize=40\r\n";
  struct Case {
    const char* why;
    std::function<void(WindowLook&)> edit;
    std::string after;  // [WINDOW1] as written
  };
  const Case cases[] = {
      {"nothing changed: nothing written, the malformed colour included",
       [](WindowLook&) {}, section},
      {"one flag", [](WindowLook& l) { l.stayOnTop = true; }, section + "stayontop=1\r\n"},
      {"transparency on, the other values kept as stored",
       [](WindowLook& l) { l.transparent = true; },
       "[WINDOW1]\r\nbackcolor=red\r\nfontname=IPAMincho\r\nfontstyleitalic=7\r\n"
       "fontsize=30\r\nfontcolor=00ff00ff\r\ntransparent=1\r\nmovepix=2\r\n"},
      // Each style bit is a key of its own: bold on leaves italic's 7 alone.
      {"one style bit", [](WindowLook& l) { l.font.style |= kFontBold; },
       section + "fontstylebold=1\r\n"},
      {"the malformed colour chosen", [](WindowLook& l) { l.backColor = 0x000000FF; },
       "[WINDOW1]\r\nbackcolor=000000FF\r\nfontname=IPAMincho\r\nfontstyleitalic=7\r\n"
       "fontsize=30\r\nfontcolor=00ff00ff\r\ntransparent=3\r\nmovepix=2\r\n"},
      {"everything changed: the ten keys",
       [](WindowLook& l) {
         l.backColor = 0x00112233;
         l.font = {"IPAGothic", 9, 0x80445566, kFontBold | kFontUnderline | kFontStrikeout};
         l.transparent = true;
         l.stayOnTop = true;
       },
       "[WINDOW1]\r\nbackcolor=00112233\r\nfontname=IPAGothic\r\nfontstyleitalic=7\r\n"
       "fontsize=9\r\nfontcolor=80445566\r\ntransparent=1\r\nmovepix=2\r\n"
       "fontstylebold=1\r\nfontstyleunderline=1\r\nfontstylestrikeout=1\r\nstayontop=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const zentaline::test::TempDir dir;
    const std::string ini = dir.Write("zentaline.ini", section + other);
    IniFile file(ini);
    RecordingWatcher watcher(ini);
    WindowLook loaded = LoadWindowLook(file, "WINDOW1").look;
    WindowLook edited = loaded;
    c.edit(edited);

    ApplyWindowLook(file, "WINDOW1", edited, loaded, watcher);

    EXPECT_EQ(watcher.calls, kApplyCalls);
    EXPECT_EQ(watcher.fileAtBroadcast, c.after + other);
    // What was applied is what the apply now compares with: applied again (over the file
    // as it was), nothing is written.
    EXPECT_EQ(loaded, edited);
    zentaline::test::WriteBytes(ini, section + other);
    ApplyWindowLook(file, "WINDOW1", edited, loaded, watcher);
    EXPECT_EQ(zentaline::test::ReadBytes(ini), section + other);
  }
}

TEST(window_look, a_change_into_a_missing_section_creates_only_that_key) {
  const zentaline::test::TempDir dir;
  const std::string ini = dir.Write("zentaline.ini", "[SYSTEM]\nchildcount=1\n");
  IniFile file(ini);
  RecordingWatcher watcher(ini);
  WindowLook loaded = LoadWindowLook(file, "WINDOW0").look;
  WindowLook edited = loaded;
  edited.font.size = 20;

  ApplyWindowLook(file, "WINDOW0", edited, loaded, watcher);

  EXPECT_EQ(zentaline::test::ReadBytes(ini), "[SYSTEM]\nchildcount=1\n[WINDOW0]\nfontsize=20\n");
}

// A face with a line break would break the file's lines: the write is refused after the
// back colour went in, nothing is broadcast, and the watcher runs again so that its next
// tick reports what did reach the file. The loaded look stays, so that a later apply
// writes the changes again.
TEST(window_look, a_refused_write_stops_the_apply_without_a_broadcast) {
  const zentaline::test::TempDir dir;
  const std::string ini = dir.Write("zentaline.ini", "[WINDOW0]\n");
  IniFile file(ini);
  RecordingWatcher watcher(ini);
  WindowLook loaded;
  WindowLook edited;
  edited.backColor = 0x00000000;
  edited.font.name = "Face\n[WINDOW1]";
  edited.stayOnTop = true;

  EXPECT_THROW(ApplyWindowLook(file, "WINDOW0", edited, loaded, watcher), zentaline::WriteError);

  EXPECT_EQ(watcher.calls, (std::vector<std::string>{"disable", "enable"}));
  EXPECT_EQ(zentaline::test::ReadBytes(ini), "[WINDOW0]\nbackcolor=00000000\n");
  EXPECT_EQ(loaded, WindowLook{});
}

TEST(window_look, load_reads_every_value_it_can_and_reports_each_malformed_colour) {
  const zentaline::test::TempDir dir;
  struct Case {
    const char* why;
    const char* section;
    WindowLook expected;
    std::vector<std::string> errors;  // first lines, in load order
  };
  const std::string ini = dir.Write(
      "zentaline.ini",
      "[WINDOW0]\nbackcolor=00112233\nfontname=IPAGothic\nfontstylebold=1\nfontstyleitalic=2\n"
      "fontstyleunderline=1\nfontstylestrikeout=1\nfontsize=20\nfontcolor=80445566\n"
      "transparent=5\nstayontop=1\n"
      "[WINDOW1]\nfontname=IPAPMincho\nfontsize=30\nfontstylebold=1\nbackcolor=red\n"
      "fontcolor=000000FF\nstayontop=1\ntransparent=1\n"
      "[WINDOW2]\nbackcolor=\nfontname=IPAGothic\nfontsize=20\nfontcolor=0xFF\n"
      "fontstyleitalic=1\ntransparent=1\n");
  const Case cases[] = {
      // Italic 2 and transparency 5 lie outside 0-1: off, and said so, as the caption window
      // takes them. The font colour's high byte is carried through.
      {"every key given", "WINDOW0",
       {0x00112233, {"IPAGothic", 20, 0x80445566, kFontBold | kFontUnderline | kFontStrikeout},
        false, true},
       {"'2' は範囲（0～1）の外です。既定値 0 を使います",
        "'5' は範囲（0～1）の外です。既定値 0 を使います"}},
      // The back colour is read first; the load goes on after it.
      {"malformed back colour", "WINDOW1",
       {0x00ffffff, {"IPAPMincho", 30, 0x000000FF, kFontBold}, true, true},
       {"'red' は整数ではありません"}},
      {"both colours malformed", "WINDOW2",
       {0x00ffffff, {"IPAGothic", 20, 0x00000000, kFontItalic}, true, false},
       {"'' は整数ではありません", "'0xFF' は整数ではありません"}},
      {"empty section: the defaults", "WINDOW9", WindowLook{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto loaded = LoadWindowLook(IniFile(ini), c.section);
    EXPECT_EQ(loaded.look.backColor, c.expected.backColor);
    EXPECT_EQ(loaded.look.font, c.expected.font);
    EXPECT_EQ(loaded.look.transparent, c.expected.transparent);
    EXPECT_EQ(loaded.look.stayOnTop, c.expected.stayOnTop);
    std::vector<std::string> errors;
    for (const std::string& error : loaded.errors) errors.push_back(FirstLine(error));
    EXPECT_EQ(errors, c.errors);
  }
}

TEST(window_look, a_confirmed_font_chooser_changes_only_what_the_user_changed) {
  using zentaline::FontSpec;
  using zentaline::controller::ConfirmedFont;
  // The look's font, and the chooser opened on it: the face under the name the chooser
  // lists it by, the colour without its high byte.
  const FontSpec before{"IPAPGothic", 20, 0x01123456, kFontBold | kFontItalic};
  const FontSpec opened{"IPA Pゴシック", 20, 0x00123456, kFontBold | kFontItalic};
  struct Case {
    const char* why;
    FontSpec returned;
    FontSpec confirmed;
  };
  const Case cases[] = {
      {"untouched", opened, before},
      {"another face", {"IPAGothic", 20, 0x00123456, kFontBold | kFontItalic},
       {"IPAGothic", 20, 0x01123456, kFontBold | kFontItalic}},
      {"the size", {"IPA Pゴシック", 30, 0x00123456, kFontBold | kFontItalic},
       {"IPAPGothic", 30, 0x01123456, kFontBold | kFontItalic}},
      {"the colour", {"IPA Pゴシック", 20, 0x000000FF, kFontBold | kFontItalic},
       {"IPAPGothic", 20, 0x000000FF, kFontBold | kFontItalic}},
      // Bold off and underline on; italic, untouched, stays.
      {"the style bits", {"IPA Pゴシック", 20, 0x00123456, kFontItalic | kFontUnderline},
       {"IPAPGothic", 20, 0x01123456, kFontItalic | kFontUnderline}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ConfirmedFont(before, opened, c.returned), c.confirmed);
  }
}
