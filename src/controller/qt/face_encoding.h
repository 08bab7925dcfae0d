#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zentaline::controller {

// The bytes that a face name chosen in the settings dialog is written as, into a settings
// file that now holds `fileBytes`: Shift_JIS (CP932) when the file's non-ASCII text is not
// UTF-8 but is CP932 throughout (a file carried over from the Windows programs), so that
// the file keeps one encoding; UTF-8 otherwise, and for a new or an ASCII-only file. A name
// with a character that Shift_JIS lacks stays UTF-8, so that nothing of it is lost.
std::string FaceNameBytes(const QString& face, std::string_view fileBytes);

}  // namespace zentaline::controller
