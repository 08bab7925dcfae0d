#pragma once

#include <string>
#include <string_view>

namespace zentaline::platform {

// The name a program's messages on standard error begin with: the name it was started by,
// so that `zentaline` (a link to the controller) and `controller` each speak as themselves.

// The base name of `argv0`: without its directories and, as Windows names programs,
// without a final ".exe" in any case. Empty when nothing is left.
std::string ProgramBaseName(std::string_view argv0);

// Takes the name from the process's argv[0]; the default stays when it gives none.
void SetProgramName(std::string_view argv0);

// The name set last, else "controller".
const std::string& ProgramName();

}  // namespace zentaline::platform
