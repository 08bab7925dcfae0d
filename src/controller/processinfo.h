#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "child_process.h"

namespace zentaline::controller {

// The handles of a started child. On Linux the process handle is a pidfd and there is
// no thread handle, so it stays 0.
struct ProcessInformation {
  platform::ProcessHandle hProcess = platform::kNoProcessHandle;
  platform::ProcessHandle hThread = 0;
  std::int64_t dwProcessId = 0;
  std::int64_t dwThreadId = 0;
};

// The record of one caption window's process: its command line and, once started, its
// handles. A record owns its process handle and closes it when freed.
class TProcessInfo {
 public:
  static constexpr std::size_t kCommandLineSize = 260;  // bytes, the terminating zero included

  TProcessInfo() = default;
  ~TProcessInfo();
  TProcessInfo(const TProcessInfo&) = delete;
  TProcessInfo& operator=(const TProcessInfo&) = delete;

  // Fills the buffer with zero bytes, then copies the text in. A text longer than 259
  // bytes is refused (nothing is truncated): the buffer stays empty and the record can
  // no longer be started.
  bool SetCommandLine(std::string_view text);
  const char* CommandLine() const { return m_commandLine; }

  const ProcessInformation& ProcessInfo() const { return m_processInfo; }

  // Closes the handles this record holds (the thread handle first, then the process
  // handle); a handle that is not open is left alone.
  void CloseHandles();

 private:
  friend int StartChild(TProcessInfo& record);

  char m_commandLine[kCommandLineSize] = {};
  bool m_commandLineRefused = false;
  ProcessInformation m_processInfo;
};

// Starts the record's command line as a detached child (see child_process.h) and fills
// in its handles. Returns 0, or the code of the failed start: E2BIG for a command line
// that was refused; else the system's code (on Linux ENOENT for a program that cannot be
// found, EMFILE or EAGAIN when descriptors or processes run short, or the failure of the
// exec).
int StartChild(TProcessInfo& record);

}  // namespace zentaline::controller
