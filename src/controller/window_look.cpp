#include "window_look.h"

#include "settings.h"
#include "value_parse.h"

namespace zentaline::controller {

namespace keys = settings::window;

namespace {

// The colour of `key`, or its default when the stored text is malformed; the error's
// message is then added to `errors`.
std::uint32_t ReadColorOrDefault(const IniFile& iniFile, std::string_view section,
                                 const settings::ColorKey& key, std::vector<std::string>& errors) {
  try {
    return settings::Read(iniFile, section, key);
  } catch (const ConvertError& error) {
    errors.emplace_back(error.what());
    return static_cast<std::uint32_t>(ParseInteger("0x" + std::string(key.def)).value_or(0));
  }
}

}  // namespace

LoadedWindowLook LoadWindowLook(const IniFile& iniFile, std::string_view section) {
  const IniFile::Load load(iniFile);
  LoadedWindowLook loaded;
  WindowLook& look = loaded.look;
  look.backColor = ReadColorOrDefault(iniFile, section, keys::backcolor, loaded.errors);
  look.font.name = settings::Read(iniFile, section, keys::fontname);
  const bool bold = settings::Read(iniFile, section, keys::fontstylebold) == 1;
  const bool italic = settings::Read(iniFile, section, keys::fontstyleitalic) == 1;
  const bool underline = settings::Read(iniFile, section, keys::fontstyleunderline) == 1;
  const bool strikeout = settings::Read(iniFile, section, keys::fontstylestrikeout) == 1;
  look.font.size = settings::Read(iniFile, section, keys::fontsize);
  look.font.color = ReadColorOrDefault(iniFile, section, keys::fontcolor, loaded.errors);
  look.font.style = (bold ? kFontBold : 0) | (italic ? kFontItalic : 0) |
                    (underline ? kFontUnderline : 0) | (strikeout ? kFontStrikeout : 0);
  look.transparent = settings::Read(iniFile, section, keys::transparent) != 0;
  look.stayOnTop = settings::Read(iniFile, section, keys::stayontop) != 0;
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
