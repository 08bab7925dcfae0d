#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caption_font.h"
#include "ini_file.h"
#include "saved_geometry.h"
#include "scroll_engine.h"
#include "settings.h"

// The loaders that turn the keys of a window's section into the caption window's state:
// stay-on-top, colours and transparency, the caption font, the scroll and pacing values
// and the geometry. They talk to the window only through CaptionWindowPort, so they run
// without a window system. A value that is no number (no colour) or outside its key's
// range takes what its key says (see settings.h) and the load goes on; its error message
// is kept for the window to show once the load is over (a message box in the middle of a
// load would let other events in while it stands half done), once per text of that key.
namespace zentaline {

inline constexpr std::size_t kMaxFaceNameBytes = 31;

// `name` cut to at most kMaxFaceNameBytes bytes without splitting a character: at a
// UTF-8 character boundary when the name is valid UTF-8, else at a Shift_JIS (CP932)
// character boundary.
std::string CutFaceName(std::string_view name);

// A font's pixel height: points * dpi / 72, rounded to the nearest integer.
std::int32_t FontPixelHeight(std::int32_t pointSize, double dpi);

// `value` brought inside the 32-bit range (a position moved by a monitor's origin).
std::int32_t ToInt32(std::int64_t value);

// What the loaders change on the caption window.
class CaptionWindowPort {
 public:
  virtual void SetStayOnTop(bool on) = 0;  // called only when the mode changes
  virtual void SetWindowColor(std::uint32_t color) = 0;
  // Colour-key transparency with the window colour as key; called only when it changes.
  virtual void SetTransparent(bool on) = 0;
  virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
  virtual void SetOuterWidth(std::int32_t width) = 0;
  virtual void SetOuterHeight(std::int32_t height) = 0;
  virtual std::int32_t OuterWidth() const = 0;
  virtual std::int32_t OuterHeight() const = 0;
  virtual std::int32_t VirtualDesktopWidth() const = 0;
  // Monitor `index` (0 the first the window system lists) in desktop coordinates, or
  // nothing when there is no such monitor.
  virtual std::optional<SavedGeometry::Rect> MonitorArea(std::int32_t index) const = 0;
  // The pointer passes through the window; called only when it changes.
  virtual void SetClickThrough(bool on) = 0;
  // The font's pixel height at the screen's logical DPI (see FontPixelHeight).
  virtual std::int32_t FontPixelHeight(const FontSpec& font) const = 0;
  // The change timer's interval: 0 or negative stops it, more than 32 bits is the
  // largest interval (see ChangeTimer).
  virtual void SetChangeTimerInterval(std::int64_t ms) = 0;

 protected:
  ~CaptionWindowPort() = default;
};

class WindowSettings {
 public:
  // Reads `section` of `ini`; scroll values land in `scroll`. All three must outlive this.
  WindowSettings(const IniFile& ini, std::string section, CaptionWindowPort& port,
                 ScrollEngine& scroll);

  void LoadStayOnTop();
  void LoadColorSettings();
  void LoadFontSettings();
  // The scroll and pacing values, the change timer and click-through.
  void LoadScrollSettings();
  // The geometry: `left`, `top`, `width`, `height`, relative to `monitor`.
  void LoadGeometry();
  // Whether the text of one of the geometry's keys differs from what LoadGeometry last read.
  bool GeometryEdited() const;
  // LoadStayOnTop, LoadColorSettings, LoadFontSettings; the caller renders afterwards.
  void ApplyLook();

  // The error messages of the malformed values the loads met since the last call, in the
  // order met: each the problem, then a line naming section, key and file. A value whose
  // text was reported before (and has been read with that text ever since) is not in it.
  std::vector<std::string> TakeLoadErrors();

  const std::string& SectionName() const { return m_section; }
  // The caption font; seeded with the platform's default until LoadFontSettings runs.
  const FontSpec& DrawFont() const { return m_font; }
  FontSpec& DrawFont() { return m_font; }
  // The last colour given to SetWindowColor; before the first load the layout's colour.
  std::uint32_t WindowColor() const { return m_windowColor; }
  void SetInitialWindowColor(std::uint32_t color) { m_windowColor = color; }
  bool StayOnTop() const { return m_stayOnTop; }
  bool Transparent() const { return m_transparent; }
  // The pacing thread's values, for the window to hand to the thread.
  std::int32_t DrawInterval() const { return m_drawInterval; }
  std::int32_t ThreadPri() const { return m_threadPri; }
  // Smooth motion: the window presents once per display frame (`smooth` exactly 1).
  bool Smooth() const { return m_smooth; }
  // Whether LoadGeometry has run to its end (the geometry came from the file) and
  // the file was not too large to be read.
  bool GeometryLoaded() const { return m_geometryLoaded; }
  // What the loaded `left` and `top` are relative to: the top-left corner of the monitor
  // `monitor` names, else of the desktop (0, 0).
  struct Point {
    std::int32_t x = 0, y = 0;
  };
  Point GeometryOrigin() const { return m_origin; }
  bool ClickThrough() const { return m_clickThrough; }

 private:
  // The geometry's keys as the file has them now.
  std::array<std::string, 5> GeometryText() const;
  // A key of the section, its problems noted.
  template <class Key, class... Default>
  auto Read(const Key& key, Default... def) {
    settings::SettingProblems problems;
    const auto value = settings::Read(m_ini, m_section, key, def..., problems);
    Note(key.name, problems);
    return value;
  }
  // Keeps the message of each problem of one read of key `name` for TakeLoadErrors, unless
  // the key's text was reported already; a key read without a problem is forgotten, so
  // that the same mistake made again is reported again.
  void Note(std::string_view name, const settings::SettingProblems& problems);

  const IniFile& m_ini;
  std::string m_section;
  CaptionWindowPort& m_port;
  ScrollEngine& m_scroll;
  // The platform's default font until the settings are first loaded.
  FontSpec m_font{.name = {}, .size = 9};
  std::uint32_t m_windowColor = 0x00F0F0F0;  // the button-face colour of the window layout
  bool m_stayOnTop = false;
  bool m_transparent = false;
  std::int32_t m_drawInterval = 1;
  std::int32_t m_threadPri = 3;
  bool m_smooth = false;
  bool m_geometryLoaded = false;
  Point m_origin;
  std::array<std::string, 5> m_geometryText;
  bool m_clickThrough = false;
  std::vector<std::string> m_loadErrors;
  // The text of each key whose problem was reported, by key.
  std::map<std::string, std::string, std::less<>> m_shownProblems;
};

}  // namespace zentaline
