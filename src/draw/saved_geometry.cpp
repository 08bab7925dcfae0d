#include "saved_geometry.h"

namespace zentaline {

void SavedGeometry::Asked(const Rect& asked, const Rect& answered) {
  if (asked != m_asked) m_askedAgain = 0;
  m_asked = asked;
  m_answered = answered;
  m_requested = true;
  m_movedByUser = false;
  m_lagging = false;
  m_recent[m_nextRecent] = asked;
  m_nextRecent = (m_nextRecent + 1) % kRecent;
  if (m_recentCount < kRecent) ++m_recentCount;
}

bool SavedGeometry::RepeatsRecentRequests(const Rect& reported) const {
  // Place and size are matched apart: the window system may answer a move and a resize
  // of two requests in one report.
  bool place = false, size = false;
  for (std::size_t i = 0; i < m_recentCount; ++i) {
    const Rect& asked = m_recent[i];
    place = place || (asked.x == reported.x && asked.y == reported.y);
    size = size || (asked.width == reported.width && asked.height == reported.height);
  }
  return place && size;
}

namespace {

bool Within(const SavedGeometry::Rect& inner, const SavedGeometry::Rect& outer) {
  // 64-bit sums: the settings' 32-bit values must not wrap.
  const auto right = [](const SavedGeometry::Rect& r) {
    return static_cast<std::int64_t>(r.x) + r.width;
  };
  const auto bottom = [](const SavedGeometry::Rect& r) {
    return static_cast<std::int64_t>(r.y) + r.height;
  };
  return inner.x >= outer.x && inner.y >= outer.y && right(inner) <= right(outer) &&
         bottom(inner) <= bottom(outer);
}

}  // namespace

bool SavedGeometry::Answered(const Rect& answered, const Rect& screen) {
  if (!m_requested || m_movedByUser) return false;
  m_lagging = answered != m_asked && RepeatsRecentRequests(answered);
  if (!m_lagging && !Within(m_asked, screen)) m_answered = answered;
  return MayAskAgain();
}

bool SavedGeometry::MayAskAgain() const {
  return m_requested && !m_movedByUser && m_lagging && m_askedAgain < kAskAgain;
}

void SavedGeometry::AskedAgain(const Rect& answered) {
  ++m_askedAgain;
  m_lagging = false;
  m_answered = answered;
}

void SavedGeometry::MovedByUser() { m_movedByUser = true; }

SavedGeometry::Rect SavedGeometry::Intended(const Rect& actual) const {
  if (!m_requested || m_movedByUser || (actual != m_answered && !m_lagging)) return actual;
  return m_asked;
}

void SavedGeometry::NoteSize(const Rect& actual) {
  if (!m_requested) return;
  const Rect intended = Intended(actual);
  ResizedByUser({.width = intended.width != m_asked.width,
                 .height = intended.height != m_asked.height});
}

void SavedGeometry::ResizedByUser(const UserSize& resized) {
  m_userSize.width = m_userSize.width || resized.width;
  m_userSize.height = m_userSize.height || resized.height;
}

}  // namespace zentaline
