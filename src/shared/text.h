#pragma once

#include <string>
#include <string_view>

namespace zentaline {

// Removes all leading and trailing bytes whose value is at most 32 (blanks and control
// characters, CR and LF included).
std::string_view Trim(std::string_view text);

// The text of the application's error box for `message`: a "." is appended to its first
// line when that line's last byte sorts after "."; further lines (where the error arose)
// follow as they stand.
std::string ErrorBoxText(std::string_view message);

// The message of the exception being handled (called only inside a catch block).
std::string CurrentExceptionMessage();

}  // namespace zentaline
