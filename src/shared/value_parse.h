#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentaline {

class IniFile;

// Strict integer grammar of the settings file: leading spaces (not tabs), an optional
// sign, then decimal digits in the 32-bit signed range, or one of the prefixes "$", "x",
// "X", "0x", "0X" and at most 8 significant hexadecimal digits; nothing after the digits.
// Returns nothing when the text does not follow it.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// Where a value stands, for the second line of an error about it: the section, the key and
// the settings file's path ("セクション [WINDOW0]、キー backcolor、設定ファイル /x/zentaline.ini").
std::string SettingLocation(const IniFile& file, std::string_view section, std::string_view key);

// Reads a colour: the stored text with "0x" put in front, converted by ParseInteger.
// Throws ConvertError naming the stored text, and on its second line where the value
// stands, when it is not valid.
std::uint32_t ReadColor(const IniFile& file, std::string_view section, std::string_view key,
                        std::string_view def);

// A colour as stored: exactly 8 upper-case hexadecimal digits ("00FFFFFF").
std::string FormatColor(std::uint32_t color);

}  // namespace zentaline
