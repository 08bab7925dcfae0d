#pragma once

#include <string_view>

namespace zentaline {

// Removes all leading and trailing bytes whose value is at most 32 (blanks and control
// characters, CR and LF included).
std::string_view Trim(std::string_view text);

}  // namespace zentaline
