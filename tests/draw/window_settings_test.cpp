#include "window_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "test_support.h"

namespace zentaline {
namespace {

using Calls = std::vector<std::string>;

// Records every call in order, as text; the window is 337 x 130 on a 3840-wide desktop
// at 96 dpi.
class FakePort final : public CaptionWindowPort {
 public:
  void SetStayOnTop(bool on) override { Log("stayontop " + std::to_string(on)); }
  void SetWindowColor(std::uint32_t color) override { Log("color " + Hex(color)); }
  void SetTransparent(bool on) override { Log("transparent " + std::to_string(on)); }
  void MoveTo(std::int32_t x, std::int32_t y) override {
    Log("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void SetOuterWidth(std::int32_t width) override {
    m_width = width;
    Log("width " + std::to_string(width));
  }
  void SetOuterHeight(std::int32_t height) override {
    m_height = height;
    Log("height " + std::to_string(height));
  }
  std::int32_t OuterWidth() const override { return m_width; }
  std::int32_t OuterHeight() const override { return m_height; }
  std::int32_t VirtualDesktopWidth() const override { return 3840; }
  std::optional<SavedGeometry::Rect> MonitorArea(std::int32_t index) const override {
    if (index < 0 || static_cast<std::size_t>(index) >= monitors.size()) return std::nullopt;
    return monitors[static_cast<std::size_t>(index)];
  }
  void SetClickThrough(bool on) override { Log("clickthrough " + std::to_string(on)); }
  std::int32_t FontPixelHeight(const FontSpec& font) const override {
    return zentaline::FontPixelHeight(font.size, 96.0);
  }
  void SetChangeTimerInterval(std::int64_t ms) override { Log("timer " + std::to_string(ms)); }

  Calls calls;
  // Two monitors side by side, the second one lower.
  std::vector<SavedGeometry::Rect> monitors{{0, 0, 1920, 1080}, {1920, 200, 1280, 1024}};

 private:
  static std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
  }
  void Log(std::string call) { calls.push_back(std::move(call)); }
  std::int32_t m_width = 337;
  std::int32_t m_height = 130;
};

// A window's settings over a real file whose [WINDOW0] section each step rewrites.
class Loaders : public ::testing::Test {
 protected:
  void Section(const std::string& lines) { m_dir.Write("zentaline.ini", "[WINDOW0]\r\n" + lines); }

  test::TempDir m_dir;
  IniFile m_ini{m_dir.File("zentaline.ini")};
  FakePort m_port;
  ScrollEngine m_scroll;
  WindowSettings m_settings{m_ini, "WINDOW0", m_port, m_scroll};
};

TEST_F(Loaders, stay_on_top_is_any_non_zero_value_and_changes_only_once) {
  struct Step {
    const char* value;
    Calls calls;
  } steps[] = {
      {"stayontop=0", {}}, {"stayontop=2", {"stayontop 1"}}, {"stayontop=1", {}},
      {"stayontop=-1", {}}, {"stayontop=0", {"stayontop 0"}},
      {"stayontop=1x", {}},  // malformed: the default 0
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.value);
    Section(std::string(s.value) + "\r\n");
    m_port.calls.clear();
    m_settings.LoadStayOnTop();
    EXPECT_EQ(m_port.calls, s.calls);
  }
}

TEST_F(Loaders, colour_and_transparency) {
  struct Step {
    const char* lines;
    Calls calls;
    bool transparent;
  } steps[] = {
      {"", {"color 00ffffff"}, false},
      {"backcolor=000000ff\r\ntransparent=1\r\n", {"color 000000ff", "transparent 1"}, true},
      {"backcolor=00ff0000\r\ntransparent=1\r\n", {"color 00ff0000"}, true},
      {"backcolor=ab00ff00\r\ntransparent=2\r\n", {"color ab00ff00", "transparent 0"}, false},
      {"transparent=-1\r\n", {"color 00ffffff"}, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.lines);
    Section(s.lines);
    m_port.calls.clear();
    m_settings.LoadColorSettings();
    EXPECT_EQ(m_port.calls, s.calls);
    EXPECT_EQ(m_settings.Transparent(), s.transparent);
  }
}

// A malformed colour takes its default, the rest of the load goes on, and the error is
// kept for the window to show: its text, then where the value stands.
TEST_F(Loaders, malformed_colours_take_their_defaults_and_the_load_goes_on) {
  const std::string where = "セクション [WINDOW0]、キー ";
  const std::string file = "、設定ファイル " + m_ini.Path();
  struct Step {
    const char* why;
    std::string lines;
    Calls calls;
    FontSpec font;
    std::vector<std::string> errors;
  } steps[] = {
      {"back colour: white, and transparency still read",
       "backcolor=red\r\ntransparent=1\r\nfontname=Sans\r\nfontcolor=000000ff\r\n",
       {"color 00ffffff", "transparent 1"},
       {"Sans", 12, 0x000000ff, 0},
       {"'red' は整数ではありません\n" + where + "backcolor" + file}},
      {"font colour: black, and the style still applied; an empty back colour too",
       "backcolor=\r\nfontname=Serif\r\nfontsize=30\r\nfontcolor=0xFF\r\nfontstyleitalic=1\r\n",
       {"color 00ffffff", "transparent 0"},
       {"Serif", 30, 0x00000000, kFontItalic},
       {"'' は整数ではありません\n" + where + "backcolor" + file,
        "'0xFF' は整数ではありません\n" + where + "fontcolor" + file}},
      {"well-formed again: no error", "backcolor=00102030\r\nfontcolor=00405060\r\n",
       {"color 00102030"},
       {"ＭＳ Ｐゴシック", 12, 0x00405060, 0},
       {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    Section(s.lines);
    m_port.calls.clear();
    m_settings.LoadColorSettings();
    m_settings.LoadFontSettings();
    EXPECT_EQ(m_port.calls, s.calls);
    EXPECT_EQ(m_settings.DrawFont(), s.font);
    EXPECT_EQ(m_settings.TakeLoadErrors(), s.errors);
    EXPECT_TRUE(m_settings.TakeLoadErrors().empty()) << "each error is handed out once";
  }
}

// A problem is handed out once for each text of its key: loads that find the same text
// again say nothing, a new text is told, and a key that was mended and then goes wrong
// again is told again. Keys read without a problem leave the others' record alone.
TEST_F(Loaders, each_problem_is_reported_once_per_text_of_its_key) {
  const auto firstLines = [this] {
    std::vector<std::string> lines;
    for (const std::string& error : m_settings.TakeLoadErrors())
      lines.push_back(error.substr(0, error.find('\n')));
    return lines;
  };
  const auto loadAll = [this] {
    m_settings.ApplyLook();
    m_settings.LoadScrollSettings();
  };
  using Lines = std::vector<std::string>;
  Section("backcolor=red\r\nmovepix=abc\r\n");
  loadAll();
  EXPECT_EQ(firstLines(), (Lines{"'red' は整数ではありません", "'abc' は整数ではありません"}));
  loadAll();
  EXPECT_EQ(firstLines(), Lines{}) << "the same texts again";
  Section("backcolor=red\r\nmovepix=abc\r\nfixedtext=edited\r\n");
  m_settings.ApplyLook();  // code 0 reads the look keys only
  loadAll();
  EXPECT_EQ(firstLines(), Lines{}) << "an unrelated edit";
  Section("backcolor=blue\r\nmovepix=abc\r\n");
  loadAll();
  EXPECT_EQ(firstLines(), Lines{"'blue' は整数ではありません"});
  Section("backcolor=00ffffff\r\nmovepix=abc\r\n");
  loadAll();
  Section("backcolor=blue\r\nmovepix=abc\r\n");
  loadAll();
  EXPECT_EQ(firstLines(), Lines{"'blue' は整数ではありません"}) << "mended, then wrong again";
}

TEST_F(Loaders, font_name_size_colour_and_style) {
  m_settings.DrawFont().style = kFontUnderline;
  struct Step {
    const char* why;
    std::string lines;
    FontSpec expected;
  } steps[] = {
      {"defaults", "", {"ＭＳ Ｐゴシック", 12, 0x00000000, 0}},
      {"bold and italic exactly 1; a value 2 is no underline",
       "fontname=Sans\r\nfontsize=20\r\nfontcolor=000000ff\r\nfontstylebold=1\r\n"
       "fontstyleitalic=1\r\nfontstyleunderline=2\r\nfontstylestrikeout=0\r\n",
       {"Sans", 20, 0x000000ff, kFontBold | kFontItalic}},
      {"an empty name keeps the face; all four styles",
       "fontname=\r\nfontstylebold=1\r\nfontstyleitalic=1\r\nfontstyleunderline=1\r\n"
       "fontstylestrikeout=1\r\n",
       {"Sans", 12, 0, kFontBold | kFontItalic | kFontUnderline | kFontStrikeout}},
      {"a long name is cut to 31 bytes", "fontname=" + std::string(40, 'F') + "\r\n",
       {std::string(31, 'F'), 12, 0, 0}},
      {"a malformed size gives the default",
       "fontname=Serif\r\nfontsize=big\r\n", {"Serif", 12, 0, 0}},
      {"a size outside 1-1638 gives the default", "fontsize=-7\r\n", {"ＭＳ Ｐゴシック", 12, 0, 0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    Section(s.lines);
    m_settings.LoadFontSettings();
    EXPECT_EQ(m_settings.DrawFont(), s.expected);
  }
  EXPECT_TRUE(m_port.calls.empty());
}

TEST(window_settings, face_names_are_cut_at_character_boundaries) {
  const std::string fullWidthA = "\xEF\xBC\xA1";  // U+FF21, 3 bytes in UTF-8
  const std::string sjisA = "\x82\x60";          // the same letter in CP932
  auto repeat = [](const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
  };
  struct Case {
    const char* why;
    std::string name, expected;
  } cases[] = {
      {"short names stay", "IPAPGothic", "IPAPGothic"},
      {"exactly 31 bytes stay", std::string(31, 'a'), std::string(31, 'a')},
      {"ASCII is cut at 31", std::string(32, 'a'), std::string(31, 'a')},
      {"UTF-8: 11 three-byte characters keep 10", repeat(fullWidthA, 11), repeat(fullWidthA, 10)},
      {"UTF-8 after one ASCII byte: 31 bytes fit", "a" + repeat(fullWidthA, 11),
       "a" + repeat(fullWidthA, 10)},
      {"CP932: 16 double-byte characters keep 15", repeat(sjisA, 16), repeat(sjisA, 15)},
      {"CP932 after one ASCII byte: 31 bytes fit", "a" + repeat(sjisA, 16), "a" + repeat(sjisA, 15)},
      {"CP932 half-width katakana are single bytes", std::string(40, '\xB1'),
       std::string(31, '\xB1')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(CutFaceName(c.name), c.expected);
  }
}

TEST(window_settings, font_pixel_height_rounds) {
  struct Case {
    std::int32_t size;
    double dpi;
    std::int32_t expected;
  } cases[] = {
      {12, 96, 16}, {9, 96, 12}, {10, 96, 13}, {11, 96, 15}, {12, 120, 20}, {12, 144, 24},
      {0, 96, 0},   {-12, 96, -16},
      {std::numeric_limits<std::int32_t>::max(), 96, std::numeric_limits<std::int32_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " pt at " + std::to_string(c.dpi));
    EXPECT_EQ(FontPixelHeight(c.size, c.dpi), c.expected);
  }
}

TEST_F(Loaders, scroll_settings_and_geometry) {
  struct Case {
    const char* why;
    std::string lines;
    std::int32_t lineChgCount;
    Calls calls;
  } cases[] = {
      {"defaults: the desktop width and the font height", "", 1,
       {"timer 0", "move 0,0", "width 3840", "height 12"}},
      {"width and height 0 are replaced", "width=0\r\nheight=0\r\nlinechgcount=0\r\n", 1,
       {"timer 0", "move 0,0", "width 3840", "height 12"}},
      {"values used unchanged; a negative height is the nearest, 0: the font height",
       "left=-50\r\ntop=70000\r\nwidth=400\r\nheight=-3\r\nchginterval=5\r\nlinechgcount=3\r\n", 3,
       {"timer 5000", "move -50,70000", "width 400", "height 12"}},
      {"a width beyond an X11 window's is the largest", "width=100000\r\n", 1,
       {"timer 0", "move 0,0", "width 32767", "height 12"}},
      {"linechgcount below 1 becomes 1", "linechgcount=-5\r\n", 1,
       {"timer 0", "move 0,0", "width 3840", "height 12"}},
      {"chginterval beyond 32 bits of ms is passed whole", "chginterval=2147483647\r\n", 1,
       {"timer 2147483647000", "move 0,0", "width 3840", "height 12"}},
      {"a negative chginterval", "chginterval=-1\r\n", 1,
       {"timer -1000", "move 0,0", "width 3840", "height 12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Section(c.lines);
    m_port.calls.clear();
    m_settings.LoadScrollSettings();
    m_settings.LoadGeometry();
    EXPECT_EQ(m_port.calls, c.calls);
    EXPECT_EQ(m_scroll.LineChgCount, c.lineChgCount);
  }
  EXPECT_TRUE(m_settings.GeometryLoaded());
}

// `monitor` names one of the port's two monitors, the second at 1920,200 and 1280 wide.
TEST_F(Loaders, monitor_places_the_window_on_that_monitor) {
  struct Case {
    const char* why;
    std::string lines;
    Calls calls;
    WindowSettings::Point origin;
  } cases[] = {
      {"-1, the default: the whole desktop", "left=10\r\ntop=20\r\n",
       {"move 10,20", "width 3840", "height 12"}, {0, 0}},
      {"1: relative to the second monitor, its width by default",
       "monitor=1\r\nleft=10\r\ntop=20\r\n", {"move 1930,220", "width 1280", "height 12"},
       {1920, 200}},
      {"a width given stays; 0 is the monitor's",
       "monitor=1\r\nwidth=0\r\n", {"move 1920,200", "width 1280", "height 12"}, {1920, 200}},
      {"0: the first monitor", "monitor=0\r\nleft=-5\r\nwidth=300\r\n",
       {"move -5,0", "width 300", "height 12"}, {0, 0}},
      {"a monitor that is not there: the whole desktop", "monitor=2\r\nleft=10\r\n",
       {"move 10,0", "width 3840", "height 12"}, {0, 0}},
      {"below -1: the whole desktop", "monitor=-7\r\nleft=10\r\n",
       {"move 10,0", "width 3840", "height 12"}, {0, 0}},
      {"a position that would pass 32 bits stops at the end of the range",
       "monitor=1\r\nleft=2147483000\r\n", {"move 2147483647,200", "width 1280", "height 12"},
       {1920, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Section(c.lines);
    m_settings.LoadScrollSettings();
    m_settings.LoadGeometry();
    m_port.calls.clear();
    m_settings.LoadScrollSettings();
    m_settings.LoadGeometry();
    // The timer's call comes first in every case.
    EXPECT_EQ(Calls(m_port.calls.begin() + 1, m_port.calls.end()), c.calls);
    EXPECT_EQ(m_settings.GeometryOrigin().x, c.origin.x);
    EXPECT_EQ(m_settings.GeometryOrigin().y, c.origin.y);
  }
}

TEST_F(Loaders, clickthrough_is_exactly_1_and_changes_only_once) {
  struct Step {
    const char* value;
    bool on;
    bool changes;
  } steps[] = {
      {"clickthrough=0", false, false}, {"clickthrough=1", true, true},
      {"clickthrough=1", true, false},  {"clickthrough=2", false, true},
      {"clickthrough=1", true, true},   {"clickthrough=", false, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.value);
    Section(std::string(s.value) + "\r\n");
    m_port.calls.clear();
    m_settings.LoadScrollSettings();
    const bool changed = std::find(m_port.calls.begin(), m_port.calls.end(),
                                   "clickthrough " + std::to_string(s.on)) != m_port.calls.end();
    EXPECT_EQ(changed, s.changes);
    EXPECT_EQ(m_settings.ClickThrough(), s.on);
  }
}

TEST_F(Loaders, scroll_and_pacing_values) {
  // A direction and a step outside their ranges take their defaults; a negative interval
  // and any priority have meanings of their own and are kept.
  Section("scrolldir=7\r\nmovepix=-4\r\ndrawinterval=-2\r\nthreadpri=300\r\n");
  m_settings.LoadScrollSettings();
  EXPECT_EQ(m_scroll.ScrollDir, 0);
  EXPECT_EQ(m_scroll.MovePix, 1);
  EXPECT_EQ(m_settings.DrawInterval(), -2);
  EXPECT_EQ(m_settings.ThreadPri(), 300);

  Section("scrolldir=x\r\nmovepix=12abc\r\ndrawinterval=\r\nthreadpri=1.5\r\n");
  m_settings.LoadScrollSettings();
  EXPECT_EQ(m_scroll.ScrollDir, 0);
  EXPECT_EQ(m_scroll.MovePix, 1);
  EXPECT_EQ(m_settings.DrawInterval(), 1);
  EXPECT_EQ(m_settings.ThreadPri(), 3);
}

TEST_F(Loaders, reload_all_takes_the_height_default_from_the_previous_font) {
  Section("fontsize=12\r\n");
  m_settings.LoadFontSettings();
  // Code 2: scroll settings before the font is read again.
  Section("fontsize=24\r\n");
  m_port.calls.clear();
  m_settings.LoadScrollSettings();
  m_settings.LoadGeometry();
  EXPECT_EQ(m_port.calls.back(), "height 16");
}

// After a load, an edit counts as one of the geometry when the text of `left`, `top`,
// `width`, `height` or `monitor` differs from what the load read.
TEST_F(Loaders, an_edit_of_the_geometry_is_told_from_one_of_other_keys) {
  const std::string loaded = "left=10\r\ntop=0x14\r\nwidth=0\r\nmovepix=2\r\n";
  struct Case {
    const char* why;
    std::string lines;
    bool edited;
  } cases[] = {
      {"nothing", loaded, false},
      {"another key", "left=10\r\ntop=0x14\r\nwidth=0\r\nmovepix=3\r\nfontsize=20\r\n", false},
      {"left", "left=11\r\ntop=0x14\r\nwidth=0\r\nmovepix=2\r\n", true},
      {"the same number written otherwise", "left=10\r\ntop=20\r\nwidth=0\r\n", true},
      {"a key removed", "left=10\r\ntop=0x14\r\nmovepix=2\r\n", true},
      {"height added", loaded + "height=40\r\n", true},
      {"monitor added", loaded + "monitor=0\r\n", true},
      {"an empty value for a missing one", loaded + "height=\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Section(loaded);
    m_settings.LoadGeometry();
    EXPECT_FALSE(m_settings.GeometryEdited());
    Section(c.lines);
    EXPECT_EQ(m_settings.GeometryEdited(), c.edited);
  }
}

TEST_F(Loaders, apply_look_goes_on_past_a_malformed_colour) {
  Section("stayontop=1\r\nbackcolor=nope\r\ntransparent=1\r\nfontname=Sans\r\n");
  m_settings.ApplyLook();
  EXPECT_EQ(m_port.calls, (Calls{"stayontop 1", "color 00ffffff", "transparent 1"}));
  EXPECT_EQ(m_settings.DrawFont().name, "Sans");
  EXPECT_EQ(m_settings.WindowColor(), 0x00ffffffu);
  EXPECT_EQ(m_settings.TakeLoadErrors().size(), 1u);
}

}  // namespace
}  // namespace zentaline
