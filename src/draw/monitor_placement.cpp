#include "monitor_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace zentaline {
namespace {

using Rect = SavedGeometry::Rect;

// 64-bit edges: the settings' 32-bit values must not wrap.
std::int64_t Right(const Rect& r) { return static_cast<std::int64_t>(r.x) + r.width; }
std::int64_t Bottom(const Rect& r) { return static_cast<std::int64_t>(r.y) + r.height; }

// The gap between two spans along one axis; 0 when they overlap.
std::int64_t Gap(std::int64_t begin, std::int64_t end, std::int64_t otherBegin,
                 std::int64_t otherEnd) {
  if (end <= otherBegin) return otherBegin - end + 1;
  if (otherEnd <= begin) return begin - otherEnd + 1;
  return 0;
}

// One axis of OntoNearest: the span kept where it fits, else cut to the monitor's.
std::pair<std::int32_t, std::int32_t> Fit(std::int32_t begin, std::int32_t size,
                                          std::int32_t monitorBegin, std::int32_t monitorSize) {
  const std::int32_t fitted = std::clamp(size, 1, std::max(monitorSize, 1));
  const std::int64_t last = static_cast<std::int64_t>(monitorBegin) + monitorSize - fitted;
  const std::int64_t placed = std::clamp<std::int64_t>(begin, monitorBegin, last);
  return {static_cast<std::int32_t>(placed), fitted};
}

bool SamePlace(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

void MonitorPlacement::Asked(const Rect& asked, const Rect& answered) {
  m_saved.Asked(asked, answered);
  if (!m_home) return;
  if (SamePlace(asked, *m_home))
    m_home = asked;
  else
    m_home.reset();
}

bool MonitorPlacement::Answered(const Rect& answered, const Rect& screen) {
  return m_saved.Answered(answered, screen) && !m_home;
}

bool MonitorPlacement::MayAskAgain() const { return !m_home && m_saved.MayAskAgain(); }

void MonitorPlacement::AskedAgain(const Rect& answered) { m_saved.AskedAgain(answered); }

void MonitorPlacement::MovedByUser() {
  m_saved.MovedByUser();
  m_home.reset();
}

void MonitorPlacement::SetMonitors(std::vector<Rect> monitors) {
  // A monitor of no size holds no window.
  std::erase_if(monitors, [](const Rect& m) { return m.width <= 0 || m.height <= 0; });
  m_monitors = std::move(monitors);
}

std::optional<Rect> MonitorPlacement::Place(const Rect& seen, const Rect& actual) {
  if (m_monitors.empty()) return std::nullopt;
  if (m_home) {
    if (OnAMonitor(*m_home, m_monitors)) {
      const Rect home = *m_home;
      m_home.reset();
      return home;
    }
  } else {
    const Rect intended = m_saved.Intended(seen);
    if (OnAMonitor(intended, m_monitors)) return std::nullopt;
    m_home = intended;
  }
  if (OnAMonitor(actual, m_monitors)) return std::nullopt;
  return OntoNearest(actual, m_monitors);
}

void MonitorPlacement::NoteSize(const Rect& actual) {
  if (!m_home) m_saved.NoteSize(actual);
}

Rect MonitorPlacement::Intended(const Rect& actual) const {
  return m_home ? *m_home : m_saved.Intended(actual);
}

bool MonitorPlacement::OnAMonitor(const Rect& rect, const std::vector<Rect>& monitors) {
  return std::any_of(monitors.begin(), monitors.end(), [&](const Rect& m) {
    return rect.x < Right(m) && m.x < Right(rect) && rect.y < Bottom(m) && m.y < Bottom(rect);
  });
}

Rect MonitorPlacement::OntoNearest(const Rect& rect, const std::vector<Rect>& monitors) {
  const Rect* nearest = &monitors.front();
  double best = std::numeric_limits<double>::infinity();
  for (const Rect& m : monitors) {
    // Squared distance in doubles: gaps of up to 2^33 pixels would overflow 64 bits.
    const auto dx = static_cast<double>(Gap(rect.x, Right(rect), m.x, Right(m)));
    const auto dy = static_cast<double>(Gap(rect.y, Bottom(rect), m.y, Bottom(m)));
    if (dx * dx + dy * dy < best) {
      best = dx * dx + dy * dy;
      nearest = &m;
    }
  }
  const auto [x, width] = Fit(rect.x, rect.width, nearest->x, nearest->width);
  const auto [y, height] = Fit(rect.y, rect.height, nearest->y, nearest->height);
  return {x, y, width, height};
}

Rect MonitorPlacement::WidenedWithin(const Rect& rect, std::int32_t widening,
                                     const std::vector<Rect>& monitors) {
  const auto under = std::find_if(monitors.begin(), monitors.end(), [&](const Rect& m) {
    return rect.x >= m.x && rect.x < Right(m) && rect.y >= m.y && rect.y < Bottom(m);
  });
  if (under == monitors.end() || widening <= 0) return rect;
  const std::int64_t past = std::min<std::int64_t>(Right(rect) - Right(*under), widening);
  if (past <= 0) return rect;
  Rect shown = rect;
  shown.x = static_cast<std::int32_t>(std::max<std::int64_t>(under->x, rect.x - past));
  return shown;
}

std::optional<Rect> MonitorPlacement::Bounds(const std::vector<Rect>& monitors) {
  if (monitors.empty()) return std::nullopt;
  std::int64_t left = monitors.front().x, top = monitors.front().y;
  std::int64_t right = Right(monitors.front()), bottom = Bottom(monitors.front());
  for (const Rect& m : monitors) {
    left = std::min<std::int64_t>(left, m.x);
    top = std::min<std::int64_t>(top, m.y);
    right = std::max(right, Right(m));
    bottom = std::max(bottom, Bottom(m));
  }
  const auto narrow = [](std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  };
  return Rect{narrow(left), narrow(top), narrow(right - left), narrow(bottom - top)};
}

}  // namespace zentaline
