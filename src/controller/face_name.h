#pragma once

#include <string>
#include <string_view>

namespace zentaline::controller {

// The bytes that a face name chosen in the settings dialog (`face`, UTF-8) is written as,
// into a settings file that now holds `fileBytes`: in the older programs' code page (see
// file_text.h) when the file's text is not UTF-8 but is text of that code page (a file
// carried over from them), so that the file keeps one encoding; UTF-8 otherwise, and for
// a new or an ASCII-only file. A name with a character that the code page lacks stays
// UTF-8, so that nothing of it is lost.
std::string FaceNameBytes(std::string_view face, std::string_view fileBytes);

}  // namespace zentaline::controller
