#include "processinfo.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "child_process_posix.h"

namespace zentaline::controller {

TProcessInfo::~TProcessInfo() { CloseHandles(); }

bool TProcessInfo::SetCommandLine(std::string_view text) {
  std::memset(m_commandLine, 0, sizeof m_commandLine);
  m_commandLineRefused = text.size() >= kCommandLineSize;
  if (m_commandLineRefused) return false;
  std::memcpy(m_commandLine, text.data(), text.size());
  return true;
}

void TProcessInfo::CloseHandles() {
  // The thread handle is always 0 here; a failed close does not matter.
  if (m_processInfo.hProcess >= 0) close(m_processInfo.hProcess);
  m_processInfo.hProcess = -1;
}

int StartChild(TProcessInfo& record) {
  if (record.m_commandLineRefused) return E2BIG;
  static const std::string ownDirectory = platform::OwnDirectory();
  platform::StartedChild child;
  const int error = platform::SpawnDetached(record.m_commandLine, ownDirectory, child);
  if (error) return error;
  record.m_processInfo.hProcess = child.pidfd;
  record.m_processInfo.dwProcessId = child.pid;
  return 0;
}

}  // namespace zentaline::controller
