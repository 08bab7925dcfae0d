#include "processinfo.h"

#include <cerrno>
#include <cstring>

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
  platform::CloseProcessHandle(m_processInfo.hThread);
  m_processInfo.hThread = 0;
  platform::CloseProcessHandle(m_processInfo.hProcess);
  m_processInfo.hProcess = platform::kNoProcessHandle;
}

int StartChild(TProcessInfo& record) {
  if (record.m_commandLineRefused) return E2BIG;
  platform::StartedProcess started;
  const int error = platform::StartProcess(record.m_commandLine, started);
  if (error) return error;
  record.m_processInfo = {started.process, started.thread, started.processId, started.threadId};
  return 0;
}

}  // namespace zentaline::controller
