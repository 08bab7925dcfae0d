#pragma once

#include <string>
#include <string_view>

// The one place where the settings' and message files' bytes meet the W functions.
// Bytes are read as UTF-8 when they are valid UTF-8, else in the ANSI code page (CP932
// on a Japanese system), so files written by either build show the same text.
namespace zentaline::platform {

std::wstring WideFromBytes(std::string_view bytes);

// `text` in the ANSI code page (characters it lacks become its default character).
std::string AnsiFromWide(std::wstring_view text);

}  // namespace zentaline::platform
