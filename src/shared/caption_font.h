#pragma once

#include <cstdint>
#include <string>

namespace zentaline {

// Style bits of a font as the settings store them.
enum FontStyleBit : std::uint8_t {
  kFontBold = 1,
  kFontItalic = 2,
  kFontUnderline = 4,
  kFontStrikeout = 8,
};

// A caption font as the settings describe it: the face name as stored (bytes; empty
// means the platform's default face), the size in points, the colour (ColorValue
// 0x00BBGGRR; a high byte is carried through unchanged) and a set of FontStyleBit.
struct FontSpec {
  std::string name;
  std::int32_t size = 12;
  std::uint32_t color = 0;
  std::uint8_t style = 0;

  bool operator==(const FontSpec&) const = default;
};

}  // namespace zentaline
