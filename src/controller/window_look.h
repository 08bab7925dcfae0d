#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "caption_font.h"
#include "ini_file.h"
#include "settings.h"
#include "settings_watcher.h"

namespace zentaline::controller {

// The look of one caption window as its settings dialog edits it: what the ten look keys
// of its section hold. Loading and applying are the dialog's behaviour without the
// dialog, so that each face only shows the fields and runs the choosers.
// Before its first load it holds the keys' defaults.
struct WindowLook {
  std::uint32_t backColor = 0x00ffffff;
  FontSpec font{std::string(settings::window::fontname.def), settings::window::fontsize.def, 0, 0};
  bool transparent = false;
  bool stayOnTop = false;
};

// Reads the look keys of `section` under one load, in the dialog's order: back colour,
// face, the four styles, size, font colour, transparency, stay-on-top. A style is on when
// its value is exactly 1; transparency and stay-on-top when non-zero. A malformed colour
// throws ConvertError; the fields read before it are then already in `look`, the face
// and size too when it was the font colour.
void LoadWindowLook(const IniFile& iniFile, std::string_view section, WindowLook& look);

// The apply: stops the watcher, writes the ten look keys into `section` (colours as 8
// upper-case hex digits, flags as 1 or 0), broadcasts the reload-look code, takes the
// file's new stamp as seen and starts the watcher again. A failed write throws
// WriteError; the keys after it are not written and nothing is broadcast, but the
// watcher runs again, so that what did reach the file is reported by its next tick.
void ApplyWindowLook(IniFile& iniFile, std::string_view section, const WindowLook& look,
                     WatcherControl& watcher);

}  // namespace zentaline::controller
