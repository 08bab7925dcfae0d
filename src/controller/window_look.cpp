#include "window_look.h"

#include "settings.h"

namespace zentaline::controller {

namespace keys = settings::window;

void LoadWindowLook(const IniFile& iniFile, std::string_view section, WindowLook& look) {
  const IniFile::Load load(iniFile);
  look.backColor = settings::Read(iniFile, section, keys::backcolor);
  look.font.name = settings::Read(iniFile, section, keys::fontname);
  const bool bold = settings::Read(iniFile, section, keys::fontstylebold) == 1;
  const bool italic = settings::Read(iniFile, section, keys::fontstyleitalic) == 1;
  const bool underline = settings::Read(iniFile, section, keys::fontstyleunderline) == 1;
  const bool strikeout = settings::Read(iniFile, section, keys::fontstylestrikeout) == 1;
  look.font.size = settings::Read(iniFile, section, keys::fontsize);
  look.font.color = settings::Read(iniFile, section, keys::fontcolor);
  look.font.style = (bold ? kFontBold : 0) | (italic ? kFontItalic : 0) |
                    (underline ? kFontUnderline : 0) | (strikeout ? kFontStrikeout : 0);
  look.transparent = settings::Read(iniFile, section, keys::transparent) != 0;
  look.stayOnTop = settings::Read(iniFile, section, keys::stayontop) != 0;
}

void ApplyWindowLook(IniFile& iniFile, std::string_view section, const WindowLook& look,
                     WatcherControl& watcher) {
  watcher.DisableWatcher();
  const auto flag = [](bool on) { return on ? 1 : 0; };
  try {
    iniFile.WriteString(section, keys::backcolor.name, FormatColor(look.backColor));
    iniFile.WriteString(section, keys::fontname.name, look.font.name);
    iniFile.WriteInteger(section, keys::fontstylebold.name, flag(look.font.style & kFontBold));
    iniFile.WriteInteger(section, keys::fontstyleitalic.name, flag(look.font.style & kFontItalic));
    iniFile.WriteInteger(section, keys::fontstyleunderline.name,
                         flag(look.font.style & kFontUnderline));
    iniFile.WriteInteger(section, keys::fontstylestrikeout.name,
                         flag(look.font.style & kFontStrikeout));
    iniFile.WriteInteger(section, keys::fontsize.name, look.font.size);
    iniFile.WriteString(section, keys::fontcolor.name, FormatColor(look.font.color));
    iniFile.WriteInteger(section, keys::transparent.name, flag(look.transparent));
    iniFile.WriteInteger(section, keys::stayontop.name, flag(look.stayOnTop));
  } catch (...) {
    watcher.EnableWatcher();
    throw;
  }
  watcher.Broadcast(CTRL_RELOAD_LOOK);
  watcher.TakeCurrentStampAsSeen();
  watcher.EnableWatcher();
}

}  // namespace zentaline::controller
