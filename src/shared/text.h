#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zentaline {

// Removes all leading and trailing bytes whose value is at most 32 (blanks and control
// characters, CR and LF included).
std::string_view Trim(std::string_view text);

// The length of the longest start of `bytes` that ends on a character boundary, where
// `bytes` are the beginning of a longer text that may go on inside a character. The
// characters are UTF-8 when `bytes` are, but for a character cut off at their end;
// otherwise Shift_JIS (CP932), where a lead byte takes the next byte with it.
std::size_t WholeCharacterLength(std::string_view bytes);

// The text of the application's error box for `message`: its first line gets a full stop
// when its last byte sorts after "." ("。" after a character beyond ASCII, as a Japanese
// sentence ends, unless it ends so already; else "."); further lines (where the error
// arose) follow as they stand.
std::string ErrorBoxText(std::string_view message);
// One box for several messages: each as above, a blank line between two.
std::string ErrorBoxText(const std::vector<std::string>& messages);

// The message of the exception being handled (called only inside a catch block).
std::string CurrentExceptionMessage();

}  // namespace zentaline
