#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "ini_file.h"
#include "value_parse.h"

// Every section and key of the settings file, with its type, range and default, written
// once. Readers and writers in both programs and in the tests take names, ranges and
// defaults from here, and read through the Read functions below, so that every reader
// takes a value by the same rules.
namespace zentaline::settings {

inline constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();

// What a number outside its key's range gives.
enum class Outside { Default, Nearest };

// An integer key. A value that is no number gives the default; one outside [min, max]
// the default or the nearest value in range, as `outside` says. Either is a problem of
// the load (see SettingProblem), unless the key takes every number (the full range).
struct IntKey {
  std::string_view name;
  std::int32_t def;
  std::int32_t min = kLowest;
  std::int32_t max = kHighest;
  Outside outside = Outside::Default;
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
// A key whose default depends on the running window (the desktop width, the font height);
// a number outside [min, max] gives the nearest one in range.
struct GeometryKey {
  std::string_view name;
  std::int32_t min;
  std::int32_t max;
};

inline constexpr std::string_view kSystemSection = "SYSTEM";

// "WINDOW" + the window number, the number's text used unchanged.
inline std::string WindowSection(std::string_view windowNumber) {
  return "WINDOW" + std::string(windowNumber);
}

namespace sys {
// Watcher period, ms; 0 or less stops it.
inline constexpr IntKey readinterval{"readinterval", 3000};
// Caption windows to start; a count beyond kMaxChildCount starts that many.
inline constexpr std::int32_t kMaxChildCount = 1000;
inline constexpr IntKey childcount{"childcount", 0, 0, kMaxChildCount, Outside::Nearest};
inline constexpr TextKey exename{"exename", ""};  // command; " " + number appended
}  // namespace sys

namespace window {
// Look keys: written together by the settings dialog, read by it and by the caption window.
inline constexpr ColorKey backcolor{"backcolor", "00ffffff"};
inline constexpr TextKey fontname{"fontname", "ＭＳ Ｐゴシック"};
inline constexpr IntKey fontstylebold{"fontstylebold", 0, 0, 1};            // 1: bold
inline constexpr IntKey fontstyleitalic{"fontstyleitalic", 0, 0, 1};        // 1: italic
inline constexpr IntKey fontstyleunderline{"fontstyleunderline", 0, 0, 1};  // 1: underlined
inline constexpr IntKey fontstylestrikeout{"fontstylestrikeout", 0, 0, 1};  // 1: struck out
// Points, as far as the font choosers go.
inline constexpr IntKey fontsize{"fontsize", 12, 1, 1638};
inline constexpr ColorKey fontcolor{"fontcolor", "00000000"};
inline constexpr IntKey transparent{"transparent", 0, 0, 1};  // 1: the back colour is not drawn
inline constexpr IntKey stayontop{"stayontop", 0};            // non-zero

// Behaviour keys: edited by hand, read by the caption window only.
inline constexpr IntKey scrolldir{"scrolldir", 0, 0, 3};  // 0 left, 1 right, 2 down, 3 up
inline constexpr IntKey movepix{"movepix", 1, 0, 32767};  // pixels per tick
// ms between ticks; a negative one sleeps 0 ms.
inline constexpr IntKey drawinterval{"drawinterval", 1};
// 0 idle ... 6 time critical; outside 0-6 (low byte) normal.
inline constexpr IntKey threadpri{"threadpri", 3};
inline constexpr IntKey smooth{"smooth", 0, 0, 1};  // 1: one present per display refresh
// Passes per line.
inline constexpr IntKey linechgcount{"linechgcount", 1, 1, kHighest, Outside::Nearest};
// Seconds until a text reload; 0 never, a negative one stops the timer.
inline constexpr IntKey chginterval{"chginterval", 0};
inline constexpr TextKey filename{"filename", ""};        // message text file
inline constexpr TextKey fixedtext{"fixedtext", ""};      // one-line message when no file
inline constexpr IntKey monitor{"monitor", -1};  // n >= 0: left/top and default width on monitor n
inline constexpr IntKey clickthrough{"clickthrough", 0, 0, 1};  // 1: the pointer passes through

// Geometry keys: written together by the caption window when it closes.
inline constexpr IntKey left{"left", 0};
inline constexpr IntKey top{"top", 0};
// Sizes up to the largest an X11 window can have.
inline constexpr GeometryKey width{"width", 0, 32767};   // default and 0: the virtual desktop width
inline constexpr GeometryKey height{"height", 0, 32767};  // default and 0: the font's pixel height
}  // namespace window

// A value that could not be taken as the file has it: the key, the text as stored, and
// the message to show (the problem, then a line naming section, key and file).
struct SettingProblem {
  std::string key;
  std::string text;
  std::string message;
};
using SettingProblems = std::vector<SettingProblem>;

// The reads of every key. A value that is no number (no colour) or outside its key's
// range gives what its key says, and its problem is added to `problems`; the reads
// without `problems` apply the same rules and drop the problem.
std::int32_t Read(const IniFile& file, std::string_view section, const IntKey& key,
                  SettingProblems& problems);
std::int32_t Read(const IniFile& file, std::string_view section, const IntKey& key);
std::uint32_t Read(const IniFile& file, std::string_view section, const ColorKey& key,
                   SettingProblems& problems);
std::int32_t Read(const IniFile& file, std::string_view section, const GeometryKey& key,
                  std::int32_t def, SettingProblems& problems);
inline std::string Read(const IniFile& file, std::string_view section, const TextKey& key) {
  return file.ReadString(section, key.name, key.def);
}

// Whether the controller can start caption windows from the settings file: it reads the
// file, which holds something and a `childcount` of at least 1.
enum class FileState { Readable, Missing, Directory, Denied, Unreadable, Empty, NoWindows };
FileState CheckSettingsFile(const IniFile& file);
// What the controller tells of a state other than Readable: the file, the cause, and that
// no caption window starts.
std::string FileStateMessage(FileState state, const std::string& path);
// Why the file cannot be read, in a few words for the help text ("is a directory"); empty
// where it can, and for a missing file, which the first start makes.
std::string_view FileStateNote(FileState state);

// The range of `key` as a message states it ("0～3", "1 以上").
std::string RangeText(std::int32_t min, std::int32_t max);

}  // namespace zentaline::settings
