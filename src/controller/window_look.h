#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

  bool operator==(const WindowLook&) const = default;
};

// What one load of a section's look keys found.
struct LoadedWindowLook {
  // Every value that could be read; a malformed one as its key says.
  WindowLook look;
  // The error message of each malformed value, in the order the keys were read.
  std::vector<std::string> errors;
};

// Reads the look keys of `section` under one load, in the dialog's order: back colour,
// face, the four styles, size, font colour, transparency, stay-on-top. A style and
// transparency are on when their value is 1, stay-on-top when non-zero. A value that is
// no number (no colour) or outside its key's range does not end the load: its message is
// kept and the key takes what settings.h says, as the caption window does.
LoadedWindowLook LoadWindowLook(const IniFile& iniFile, std::string_view section);

// The font a font chooser confirmed, as the look takes it: each part the user left as the
// chooser opened on it (`opened`) keeps its value in `before`, so that confirming an
// untouched chooser changes nothing, also where the chooser shows the face under another
// name (or a face the system lacks as the one it draws it with) or cannot show a colour's
// high byte. Each style bit counts on its own.
FontSpec ConfirmedFont(const FontSpec& before, const FontSpec& opened, const FontSpec& returned);

// The apply: stops the watcher, writes into `section` each look key whose value in
// `edited` differs from `loaded` (colours as 8 upper-case hex digits, flags as 1 or 0;
// each style bit is a key of its own), broadcasts the reload-look code, takes the file's
// new stamp as seen and starts the watcher again; `loaded` then is `edited`, as the file
// now holds it. A key the user left as loaded keeps its text in the file, a malformed or
// a missing one too. A failed write throws WriteError; the keys after it are not written,
// nothing is broadcast and `loaded` stays, but the watcher runs again, so that what did
// reach the file is reported by its next tick.
void ApplyWindowLook(IniFile& iniFile, std::string_view section, const WindowLook& edited,
                     WindowLook& loaded, WatcherControl& watcher);

}  // namespace zentaline::controller
