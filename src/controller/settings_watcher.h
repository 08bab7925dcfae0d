#pragma once

#include "control_message.h"
#include "file_stamp.h"

namespace zentaline::controller {

// Decides when the settings file has changed since it was last seen. It compares full
// stamps (modification time to the nanosecond, size, file identity), so that two edits
// within one second, a removal, a re-creation and a stamp moving backwards are all
// changes. It reads no file and knows no timer: the caller passes the stamps it read.
class SettingsWatcher {
 public:
  explicit SettingsWatcher(const WatchStamp& seen) : m_seen(seen) {}

  // True when `now` differs from the stamp last seen; `now` is then taken as seen.
  bool Changed(const WatchStamp& now);

  // Takes `now` as seen without reporting it (after the program's own write).
  void TakeAsSeen(const WatchStamp& now) { m_seen = now; }

  const WatchStamp& Seen() const { return m_seen; }

 private:
  WatchStamp m_seen;
};

// What the settings dialog needs of the controller around its apply: stop the watcher
// while it writes, take the file's new stamp as seen so that its own write is not
// reported as a change, start the watcher again (a full period from now; it stays off
// when the poll interval is 0 or negative), and broadcast a control code to every
// caption window. The controller's main form implements it.
class WatcherControl {
 public:
  virtual ~WatcherControl() = default;

  virtual void DisableWatcher() = 0;
  virtual void TakeCurrentStampAsSeen() = 0;
  virtual void EnableWatcher() = 0;
  virtual void Broadcast(ControlCode code) = 0;
};

}  // namespace zentaline::controller
