#pragma once

#include <cstdint>
#include <string_view>

// Starting a caption window's process, portably: the command line as the controller
// keeps it, the handles the system gives back.
namespace zentaline::platform {

// A process or thread handle: a pidfd on Linux, a HANDLE on Windows.
using ProcessHandle = std::intptr_t;
inline constexpr ProcessHandle kNoProcessHandle = -1;

struct StartedProcess {
  ProcessHandle process = kNoProcessHandle;
  ProcessHandle thread = 0;  // Linux has none: 0
  std::int64_t processId = 0;
  std::int64_t threadId = 0;
};

// Starts the command line as a detached child with this process's environment and
// current directory and no inherited handle. Returns 0 and fills `started`, or the
// system's error code (errno on Linux, GetLastError on Windows), having started nothing.
int StartProcess(std::string_view commandLine, StartedProcess& started);

// Closes a handle of StartedProcess; kNoProcessHandle and 0 are left alone.
void CloseProcessHandle(ProcessHandle handle);

}  // namespace zentaline::platform
