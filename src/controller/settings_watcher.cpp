#include "settings_watcher.h"

namespace zentaline::controller {

bool SettingsWatcher::Changed(const WatchStamp& now) {
  if (now == m_seen) return false;
  m_seen = now;
  return true;
}

}  // namespace zentaline::controller
