#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ini_file.h"
#include "value_parse.h"

// Every section and key of the settings file, with its type and default, written once.
// Readers and writers in both programs and in the tests take names and defaults from here.
namespace zentaline::settings {

struct IntKey {
  std::string_view name;
  std::int32_t def;
};
struct TextKey {
  std::string_view name;
  std::string_view def;
};
// A colour is stored as 8 hex digits; its default is given as stored text.
struct ColorKey {
  std::string_view name;
  std::string_view def;
};
// A key whose default depends on the running window (the desktop width, the font height).
struct GeometryKey {
  std::string_view name;
};

inline constexpr std::string_view kSystemSection = "SYSTEM";

// "WINDOW" + the window number, the number's text used unchanged.
inline std::string WindowSection(std::string_view windowNumber) {
  return "WINDOW" + std::string(windowNumber);
}

namespace sys {
inline constexpr IntKey readinterval{"readinterval", 3000};  // watcher period, ms; 0 stops it
inline constexpr IntKey childcount{"childcount", 0};         // caption windows to start
inline constexpr std::int32_t kMaxChildCount = 1000;         // windows beyond it are not started
inline constexpr TextKey exename{"exename", ""};             // command; " " + number appended
}  // namespace sys

namespace window {
// Look keys: written together by the settings dialog, read by it and by the caption window.
inline constexpr ColorKey backcolor{"backcolor", "00ffffff"};
inline constexpr TextKey fontname{"fontname", "ＭＳ Ｐゴシック"};
inline constexpr IntKey fontstylebold{"fontstylebold", 0};            // bold when exactly 1
inline constexpr IntKey fontstyleitalic{"fontstyleitalic", 0};        // italic when exactly 1
inline constexpr IntKey fontstyleunderline{"fontstyleunderline", 0};  // when exactly 1
inline constexpr IntKey fontstylestrikeout{"fontstylestrikeout", 0};  // when exactly 1
inline constexpr IntKey fontsize{"fontsize", 12};                     // points
inline constexpr ColorKey fontcolor{"fontcolor", "00000000"};
inline constexpr IntKey transparent{"transparent", 0};  // window: exactly 1; dialog: non-zero
inline constexpr IntKey stayontop{"stayontop", 0};      // non-zero

// Behaviour keys: edited by hand, read by the caption window only.
inline constexpr IntKey scrolldir{"scrolldir", 0};  // 0 left, 1 right, 2 down, 3 up
inline constexpr IntKey movepix{"movepix", 1};      // pixels per tick
inline constexpr IntKey drawinterval{"drawinterval", 1};  // ms between ticks
inline constexpr IntKey threadpri{"threadpri", 3};        // 0 idle ... 6 time critical
inline constexpr IntKey smooth{"smooth", 0};  // exactly 1: one present per display refresh
inline constexpr IntKey linechgcount{"linechgcount", 1};  // passes per line, at least 1
inline constexpr IntKey chginterval{"chginterval", 0};    // seconds until a text reload; 0 never
inline constexpr TextKey filename{"filename", ""};        // message text file
inline constexpr TextKey fixedtext{"fixedtext", ""};      // one-line message when no file
inline constexpr IntKey monitor{"monitor", -1};  // n >= 0: left/top and default width on monitor n
inline constexpr IntKey clickthrough{"clickthrough", 0};  // 1: the pointer passes through

// Geometry keys: written together by the caption window when it closes.
inline constexpr IntKey left{"left", 0};
inline constexpr IntKey top{"top", 0};
inline constexpr GeometryKey width{"width"};    // default and 0: the virtual desktop width
inline constexpr GeometryKey height{"height"};  // default and 0: the font's pixel height
}  // namespace window

inline std::int32_t Read(const IniFile& file, std::string_view section, const IntKey& key) {
  return file.ReadInteger(section, key.name, key.def);
}
inline std::string Read(const IniFile& file, std::string_view section, const TextKey& key) {
  return file.ReadString(section, key.name, key.def);
}
inline std::uint32_t Read(const IniFile& file, std::string_view section, const ColorKey& key) {
  return ReadColor(file, section, key.name, key.def);
}
inline std::int32_t Read(const IniFile& file, std::string_view section, const GeometryKey& key,
                         std::int32_t def) {
  return file.ReadInteger(section, key.name, def);
}

}  // namespace zentaline::settings
