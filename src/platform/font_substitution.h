#pragma once

namespace zentaline::platform {

// Installs, once per process, substitutes for the common Japanese Windows faces that
// settings files name ("ＭＳ Ｐゴシック", "MS UI Gothic", ...), so that metrics and glyphs
// come from a real Japanese font (IPA fonts, then Noto Sans CJK JP).
void InstallFontSubstitutions();

}  // namespace zentaline::platform
