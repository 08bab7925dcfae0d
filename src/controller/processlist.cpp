#include "processlist.h"

namespace zentaline::controller {

TProcessList::~TProcessList() {
  for (Entry& entry : m_entries) entry.second.reset();
}

bool TProcessList::AddProcess(std::unique_ptr<TProcessInfo> record) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string key = std::to_string(record->ProcessInfo().dwProcessId);
  m_entries.emplace_back(std::move(key), std::move(record));
  return true;
}

}  // namespace zentaline::controller
