#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "saved_geometry.h"

// Keeps a caption window on the monitors the window system reports, on top of
// SavedGeometry's account of what the window means. A window whose rectangle lies on no
// monitor (at the start, or after a monitor went away) is put on the nearest one, keeping
// its size where it fits; that is nobody's move, so the window keeps meaning, and saves,
// the place it had (its home). Moves by others while the window stands away from home
// are not taken either: its monitor is not there. When a monitor comes back under its
// home, the window returns there. The user's own drag ends all of this: from then on the
// window's own geometry counts, as SavedGeometry has it. Plain bookkeeping; it neither
// reads nor moves any window.
namespace zentaline {

class MonitorPlacement {
 public:
  using Rect = SavedGeometry::Rect;

  // SavedGeometry's events (see there). A request for another place than home ends the
  // stay away from it; one for a new size alone keeps it, with home taking the size.
  void Asked(const Rect& asked, const Rect& answered);
  bool Answered(const Rect& answered, const Rect& screen);
  // Never while away from home: what the form asked for last is off the monitors.
  bool MayAskAgain() const;
  void AskedAgain(const Rect& answered);
  void MovedByUser();

  // The monitors as the window system has them now; none: not known, no rule applies.
  void SetMonitors(std::vector<Rect> monitors);
  const std::vector<Rect>& Monitors() const { return m_monitors; }

  // Where the window must go for the monitors it stands among: `seen` is the geometry the
  // window had when the monitors changed (what it means is worked out from it), `actual`
  // where it stands now. Nothing when it may stay. A return home is to be confirmed with
  // Asked (it is what the window means); a move away from home needs nothing more.
  std::optional<Rect> Place(const Rect& seen, const Rect& actual);

  // What the window means while standing at `actual`: its home while away from it, else
  // SavedGeometry's answer.
  Rect Intended(const Rect& actual) const;
  // The window stands away from home because its monitor went away.
  bool AwayFromHome() const { return m_home.has_value(); }

  // SavedGeometry's account of the size the user gave the window (see there); while away
  // from home, nothing is noted: the size there may be cut to the monitor's.
  void NoteSize(const Rect& actual);
  void ResizedByUser(const SavedGeometry::UserSize& resized) { m_saved.ResizedByUser(resized); }
  SavedGeometry::UserSize SizeByUser() const { return m_saved.SizeByUser(); }
  void SizeLoaded() { m_saved.SizeLoaded(); }

  // Whether `rect` shares at least one pixel with one of `monitors`.
  static bool OnAMonitor(const Rect& rect, const std::vector<Rect>& monitors);
  // `rect` moved onto the monitor nearest to it, keeping its size where it fits there (a
  // larger one is cut to the monitor's size); `monitors` is not empty.
  static Rect OntoNearest(const Rect& rect, const std::vector<Rect>& monitors);
  // Where to show `rect`, which its text made `widening` pixels wider than its settings:
  // moved left by as much of the widening as passes the right edge of the monitor under its
  // top-left corner, but not past that monitor's left edge; as it is on no monitor.
  static Rect WidenedWithin(const Rect& rect, std::int32_t widening,
                            const std::vector<Rect>& monitors);
  // The smallest rectangle holding all `monitors`; nothing when there are none.
  static std::optional<Rect> Bounds(const std::vector<Rect>& monitors);

 private:
  SavedGeometry m_saved;
  std::vector<Rect> m_monitors;
  std::optional<Rect> m_home;
};

}  // namespace zentaline
