#pragma once

#include <optional>
#include <string>
#include <string_view>

// How the bytes of a settings or message file are spelled: UTF-8, or the code page of
// files carried over from the older programs (CP932, Shift_JIS, on Linux; the ANSI code
// page on Windows, CP932 on a Japanese system). No window system is involved.
namespace zentaline::platform {

// Whether the bytes are well-formed UTF-8 throughout.
bool IsUtf8Text(std::string_view bytes);

// Whether the bytes are text of the older programs' code page throughout.
bool IsLegacyText(std::string_view bytes);

// UTF-8 text in the older programs' code page; nothing when a character of it has no
// form there (nothing is approximated).
std::optional<std::string> LegacyFromUtf8(std::string_view utf8);

}  // namespace zentaline::platform
