#pragma once

#include <QStringList>

namespace zentaline::platform {

// Installs, once per process, substitutes for the common Japanese Windows faces that
// settings files name ("ＭＳ Ｐゴシック", "MS UI Gothic", ...), so that metrics and glyphs
// come from a real Japanese font (IPA fonts, then Noto Sans CJK JP).
void InstallFontSubstitutions();

// The Windows faces of that table under their Japanese Windows names, which a font chooser
// offers so that a file written here still names a face the Windows programs know.
QStringList WindowsFaces();

}  // namespace zentaline::platform
