#include "window_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "text.h"

namespace zentaline {

namespace {

namespace key = settings::window;

}  // namespace

std::string CutFaceName(std::string_view name) {
  if (name.size() <= kMaxFaceNameBytes) return std::string(name);
  const std::string_view kept = name.substr(0, kMaxFaceNameBytes);
  return std::string(kept.substr(0, WholeCharacterLength(kept)));
}

std::int32_t ToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t FontPixelHeight(std::int32_t pointSize, double dpi) {
  const double pixels = std::round(static_cast<double>(pointSize) * dpi / 72.0);
  return static_cast<std::int32_t>(
      std::clamp<double>(pixels, std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max()));
}

WindowSettings::WindowSettings(const IniFile& ini, std::string section, CaptionWindowPort& port,
                               ScrollEngine& scroll)
    : m_ini(ini), m_section(std::move(section)), m_port(port), m_scroll(scroll) {}

void WindowSettings::LoadStayOnTop() {
  const bool on = Read(key::stayontop) != 0;
  if (on != m_stayOnTop) {
    m_port.SetStayOnTop(on);
    m_stayOnTop = on;
  }
}

void WindowSettings::Note(std::string_view name, const settings::SettingProblems& problems) {
  if (problems.empty()) {
    m_shownProblems.erase(std::string(name));
    return;
  }
  for (const settings::SettingProblem& problem : problems) {
    auto [shown, added] = m_shownProblems.try_emplace(problem.key, problem.text);
    if (!added && shown->second == problem.text) continue;
    shown->second = problem.text;
    m_loadErrors.push_back(problem.message);
  }
}

std::vector<std::string> WindowSettings::TakeLoadErrors() { return std::exchange(m_loadErrors, {}); }

void WindowSettings::LoadColorSettings() {
  const std::uint32_t color = Read(key::backcolor);
  m_port.SetWindowColor(color);
  m_windowColor = color;
  const bool on = Read(key::transparent) == 1;
  if (on != m_transparent) {
    m_port.SetTransparent(on);
    m_transparent = on;
  }
}

void WindowSettings::LoadFontSettings() {
  const std::string name = settings::Read(m_ini, m_section, key::fontname);
  if (!name.empty()) m_font.name = CutFaceName(name);
  const bool bold = Read(key::fontstylebold) == 1;
  const bool italic = Read(key::fontstyleitalic) == 1;
  const bool underline = Read(key::fontstyleunderline) == 1;
  const bool strikeout = Read(key::fontstylestrikeout) == 1;
  m_font.size = Read(key::fontsize);
  m_font.color = Read(key::fontcolor);
  std::uint8_t style = 0;
  if (bold) style |= kFontBold;
  if (italic) style |= kFontItalic;
  if (underline) style |= kFontUnderline;
  if (strikeout) style |= kFontStrikeout;
  m_font.style = style;
}

void WindowSettings::LoadScrollSettings() {
  m_scroll.ScrollDir = Read(key::scrolldir);
  m_scroll.MovePix = Read(key::movepix);
  m_drawInterval = Read(key::drawinterval);
  m_threadPri = Read(key::threadpri);
  m_smooth = Read(key::smooth) == 1;
  m_scroll.LineChgCount = Read(key::linechgcount);

  m_port.SetChangeTimerInterval(
      std::int64_t{Read(key::chginterval)} * 1000);

  const bool clickThrough = Read(key::clickthrough) == 1;
  if (clickThrough != m_clickThrough) {
    m_port.SetClickThrough(clickThrough);
    m_clickThrough = clickThrough;
  }
}

std::array<std::string, 5> WindowSettings::GeometryText() const {
  // No value holds a line break: it stands for a missing key.
  std::array<std::string, 5> text;
  const std::string_view keys[] = {key::left.name, key::top.name, key::width.name,
                                   key::height.name, key::monitor.name};
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = m_ini.ReadString(m_section, keys[i], "\n");
  return text;
}

bool WindowSettings::GeometryEdited() const { return GeometryText() != m_geometryText; }

void WindowSettings::LoadGeometry() {
  m_geometryText = GeometryText();
  // With `monitor` naming a monitor that is there, the position is relative to it and the
  // default width is its width; otherwise both are the whole desktop's.
  std::int32_t desktopWidth = m_port.VirtualDesktopWidth();
  m_origin = {};
  const std::int32_t monitor = Read(key::monitor);
  if (monitor >= 0) {
    if (const std::optional<SavedGeometry::Rect> area = m_port.MonitorArea(monitor)) {
      m_origin = {area->x, area->y};
      desktopWidth = area->width;
    }
  }
  m_port.MoveTo(ToInt32(std::int64_t{Read(key::left)} + m_origin.x),
                ToInt32(std::int64_t{Read(key::top)} + m_origin.y));

  // A width or height of 0 (given or read) is replaced by its default; each is set once
  // with its final value, so the window never flashes at the size 0.
  const std::int32_t fontHeight = m_port.FontPixelHeight(m_font);
  std::int32_t width = Read(key::width, desktopWidth);
  std::int32_t height = Read(key::height, fontHeight);
  if (width == 0) width = desktopWidth;
  if (height == 0) height = fontHeight;
  m_port.SetOuterWidth(width);
  m_port.SetOuterHeight(height);
  // A file too large to be read is not written either: its geometry is left alone.
  m_geometryLoaded = !m_ini.TooLarge();
}

void WindowSettings::ApplyLook() {
  LoadStayOnTop();
  LoadColorSettings();
  LoadFontSettings();
}

}  // namespace zentaline
