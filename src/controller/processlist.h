#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "processinfo.h"

namespace zentaline::controller {

// The records of every started child, keyed by the child's process id as decimal text,
// in start order. It owns the records until it is freed; freeing closes each record's
// handles in start order. It never watches, restarts or terminates a child.
class TProcessList {
 public:
  using Entry = std::pair<std::string, std::unique_ptr<TProcessInfo>>;

  TProcessList() = default;
  ~TProcessList();
  TProcessList(const TProcessList&) = delete;
  TProcessList& operator=(const TProcessList&) = delete;

  // Takes ownership of a started record. Always true: the list has no limit.
  bool AddProcess(std::unique_ptr<TProcessInfo> record);

  // The entries, for reading only; not to be called while another thread adds.
  const std::vector<Entry>& Entries() const { return m_entries; }

 private:
  std::mutex m_lock;  // guards additions
  std::vector<Entry> m_entries;
};

}  // namespace zentaline::controller
