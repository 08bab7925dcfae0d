#include "child_process.h"

#include <windows.h>

#include <string>

#include "wide_text_win32.h"

namespace zentaline::platform {

// The program is the command line's first word as the system finds it (no application
// name, no quoting added); the child gets no console, the normal priority class, the
// system's error mode, this process's environment and current directory, and no handle of
// this process. The start-up record is this process's own, with size, desktop, title,
// flags and the reserved fields reset, so that the child takes the system's defaults for
// its window and standard handles.
int StartProcess(std::string_view commandLine, StartedProcess& started) {
  STARTUPINFOW startup{};
  GetStartupInfoW(&startup);
  startup.cb = sizeof startup;
  startup.lpReserved = nullptr;
  startup.lpDesktop = nullptr;
  startup.lpTitle = nullptr;
  startup.dwFlags = 0;
  startup.cbReserved2 = 0;
  startup.lpReserved2 = nullptr;
  // CreateProcessW may write into the command line.
  std::wstring command = WideFromBytes(commandLine);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | NORMAL_PRIORITY_CLASS | CREATE_DEFAULT_ERROR_MODE,
                      nullptr, nullptr, &startup, &info)) {
    return static_cast<int>(GetLastError());
  }
  started.process = reinterpret_cast<ProcessHandle>(info.hProcess);
  started.thread = reinterpret_cast<ProcessHandle>(info.hThread);
  started.processId = info.dwProcessId;
  started.threadId = info.dwThreadId;
  return 0;
}

// Closing a handle that is already invalid fails silently.
void CloseProcessHandle(ProcessHandle handle) {
  if (handle != kNoProcessHandle && handle != 0) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace zentaline::platform
