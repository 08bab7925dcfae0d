#include "settings.h"

#include <algorithm>
#include <optional>

#include "input_file.h"

namespace zentaline::settings {
namespace {

// What ReadString gives for a missing key: no stored value can hold a line end.
constexpr std::string_view kMissing = "\n";

// The stored text of `key`, or nothing when the key (or section, or file) is missing.
std::optional<std::string> Stored(const IniFile& file, std::string_view section,
                                  std::string_view key) {
  std::string text = file.ReadString(section, key, kMissing);
  if (text == kMissing) return std::nullopt;
  return text;
}

void Add(SettingProblems& problems, const IniFile& file, std::string_view section,
         std::string_view key, const std::string& text, const std::string& problem) {
  problems.push_back(
      {std::string(key), text, problem + "\n" + SettingLocation(file, section, key)});
}

std::string OutOfRange(const std::string& text, std::int32_t min, std::int32_t max,
                       const std::string& used) {
  return "'" + text + "' は範囲（" + RangeText(min, max) + "）の外です。" + used + " を使います";
}

std::int32_t ReadRanged(const IniFile& file, std::string_view section, std::string_view key,
                        std::int32_t def, std::int32_t min, std::int32_t max, Outside outside,
                        SettingProblems& problems) {
  const std::optional<std::string> text = Stored(file, section, key);
  if (!text) return def;
  const std::optional<std::int32_t> value = ParseInteger(*text);
  if (!value) {
    Add(problems, file, section, key, *text, ConvertError(*text).what());
    return def;
  }
  if (*value >= min && *value <= max) return *value;
  if (outside == Outside::Nearest) {
    const std::int32_t nearest = std::clamp(*value, min, max);
    Add(problems, file, section, key, *text,
        OutOfRange(*text, min, max, "最も近い " + std::to_string(nearest)));
    return nearest;
  }
  Add(problems, file, section, key, *text,
      OutOfRange(*text, min, max, "既定値 " + std::to_string(def)));
  return def;
}

}  // namespace

FileState CheckSettingsFile(const IniFile& file) {
  {
    platform::InputFile input(file.Path());
    switch (input.OpenFailure()) {
      case platform::InputFile::Failure::None:
        break;
      case platform::InputFile::Failure::Missing:
        return FileState::Missing;
      case platform::InputFile::Failure::Denied:
        return FileState::Denied;
      case platform::InputFile::Failure::Other:
        return FileState::Unreadable;
    }
    if (input.IsDirectory()) return FileState::Directory;
    if (input.RegularFileSize() == 0) return FileState::Empty;
  }
  return Read(file, kSystemSection, sys::childcount) > 0 ? FileState::Readable
                                                          : FileState::NoWindows;
}

std::string FileStateMessage(FileState state, const std::string& path) {
  const std::string file = "設定ファイル " + path;
  const std::string none = "。キャプションウィンドウは開きません";
  switch (state) {
    case FileState::Readable:
      return {};
    case FileState::Missing:
      return file + " がありません" + none;
    case FileState::Directory:
      return file + " はディレクトリです" + none;
    case FileState::Denied:
      return file + " を読む権限がありません" + none;
    case FileState::Unreadable:
      return file + " を読めません" + none;
    case FileState::Empty:
      return file + " は空です" + none;
    case FileState::NoWindows:
      return file + " の [SYSTEM] childcount が 0 です" + none;
  }
  return {};
}

std::string_view FileStateNote(FileState state) {
  switch (state) {
    case FileState::Directory:
      return "it is a directory";
    case FileState::Denied:
      return "permission denied";
    case FileState::Unreadable:
      return "it cannot be opened";
    case FileState::Empty:
      return "it is empty";
    default:
      return {};
  }
}

std::string RangeText(std::int32_t min, std::int32_t max) {
  if (max == kHighest) return std::to_string(min) + " 以上";
  if (min == kLowest) return std::to_string(max) + " 以下";
  return std::to_string(min) + "～" + std::to_string(max);
}

std::int32_t Read(const IniFile& file, std::string_view section, const IntKey& key,
                  SettingProblems& problems) {
  return ReadRanged(file, section, key.name, key.def, key.min, key.max, key.outside, problems);
}

std::int32_t Read(const IniFile& file, std::string_view section, const IntKey& key) {
  SettingProblems dropped;
  return Read(file, section, key, dropped);
}

std::uint32_t Read(const IniFile& file, std::string_view section, const ColorKey& key,
                   SettingProblems& problems) {
  try {
    return ReadColor(file, section, key.name, key.def);
  } catch (const ConvertError& error) {
    problems.push_back({std::string(key.name), file.ReadString(section, key.name, key.def),
                        error.what()});
    return static_cast<std::uint32_t>(ParseInteger("0x" + std::string(key.def)).value_or(0));
  }
}

std::int32_t Read(const IniFile& file, std::string_view section, const GeometryKey& key,
                  std::int32_t def, SettingProblems& problems) {
  return ReadRanged(file, section, key.name, def, key.min, key.max, Outside::Nearest, problems);
}

}  // namespace zentaline::settings
