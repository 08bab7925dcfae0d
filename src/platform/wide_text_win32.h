#pragma once

#include <string>
#include <string_view>

// Text between our byte strings and the W functions of Windows. Settings values, message
// lines and paths are kept as bytes: they are UTF-8 when they are valid UTF-8, else text
// of the ANSI code page (CP932 on a Japanese system), as files from older tools are.
namespace zentaline::platform {

// The bytes as UTF-16: decoded as UTF-8 when they are valid UTF-8, else in the ANSI code
// page.
std::wstring WideFromBytes(std::string_view bytes);

// UTF-16 as UTF-8 (unpaired surrogates become U+FFFD).
std::string Utf8FromWide(std::wstring_view text);

// UTF-16 in the ANSI code page (characters it lacks become its default character).
std::string AnsiFromWide(std::wstring_view text);

}  // namespace zentaline::platform
