#include "window_look.h"

#include <utility>

#include "settings.h"
#include "value_parse.h"

namespace zentaline::controller {

namespace keys = settings::window;

LoadedWindowLook LoadWindowLook(const IniFile& iniFile, std::string_view section) {
  const IniFile::Load load(iniFile);
  settings::SettingProblems problems;
  const auto read = [&](const auto& key) {
    return settings::Read(iniFile, section, key, problems);
  };
  LoadedWindowLook loaded;
  WindowLook& look = loaded.look;
  look.backColor = read(keys::backcolor);
  look.font.name = settings::Read(iniFile, section, keys::fontname);
  const bool bold = read(keys::fontstylebold) == 1;
  const bool italic = read(keys::fontstyleitalic) == 1;
  const bool underline = read(keys::fontstyleunderline) == 1;
  const bool strikeout = read(keys::fontstylestrikeout) == 1;
  look.font.size = read(keys::fontsize);
  look.font.color = read(keys::fontcolor);
  look.font.style = (bold ? kFontBold : 0) | (italic ? kFontItalic : 0) |
                    (underline ? kFontUnderline : 0) | (strikeout ? kFontStrikeout : 0);
  look.transparent = read(keys::transparent) == 1;
  look.stayOnTop = read(keys::stayontop) != 0;
  for (settings::SettingProblem& problem : problems)
    loaded.errors.push_back(std::move(problem.message));
  return loaded;
}

FontSpec ConfirmedFont(const FontSpec& before, const FontSpec& opened, const FontSpec& returned) {
  FontSpec font;
  font.name = returned.name == opened.name ? before.name : returned.name;
  font.size = returned.size == opened.size ? before.size : returned.size;
  font.color = returned.color == opened.color ? before.color : returned.color;
  for (const std::uint8_t bit : {kFontBold, kFontItalic, kFontUnderline, kFontStrikeout}) {
    const bool changed = (returned.style & bit) != (opened.style & bit);
    if ((changed ? returned.style : before.style) & bit) font.style |= bit;
  }
  return font;
}

void ApplyWindowLook(IniFile& iniFile, std::string_view section, const WindowLook& edited,
                     WindowLook& loaded, WatcherControl& watcher) {
  watcher.DisableWatcher();
  const auto writeFlag = [&](std::string_view key, bool now, bool before) {
    if (now != before) iniFile.WriteInteger(section, key, now ? 1 : 0);
  };
  const auto writeStyle = [&](std::string_view key, std::uint8_t bit) {
    writeFlag(key, edited.font.style & bit, loaded.font.style & bit);
  };
  try {
    if (edited.backColor != loaded.backColor) {
      iniFile.WriteString(section, keys::backcolor.name, FormatColor(edited.backColor));
    }
    if (edited.font.name != loaded.font.name) {
      iniFile.WriteString(section, keys::fontname.name, edited.font.name);
    }
    writeStyle(keys::fontstylebold.name, kFontBold);
    writeStyle(keys::fontstyleitalic.name, kFontItalic);
    writeStyle(keys::fontstyleunderline.name, kFontUnderline);
    writeStyle(keys::fontstylestrikeout.name, kFontStrikeout);
    if (edited.font.size != loaded.font.size) {
      iniFile.WriteInteger(section, keys::fontsize.name, edited.font.size);
    }
    if (edited.font.color != loaded.font.color) {
      iniFile.WriteString(section, keys::fontcolor.name, FormatColor(edited.font.color));
    }
    writeFlag(keys::transparent.name, edited.transparent, loaded.transparent);
    writeFlag(keys::stayontop.name, edited.stayOnTop, loaded.stayOnTop);
  } catch (...) {
    watcher.EnableWatcher();
    throw;
  }
  loaded = edited;
  watcher.Broadcast(CTRL_RELOAD_LOOK);
  watcher.TakeCurrentStampAsSeen();
  watcher.EnableWatcher();
}

}  // namespace zentaline::controller
