#include "saved_geometry.h"

namespace zentaline {

void SavedGeometry::Asked(const Rect& asked, const Rect& answered) {
  m_asked = asked;
  m_answered = answered;
  m_requested = true;
  m_movedByUser = false;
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

void SavedGeometry::Answered(const Rect& answered, const Rect& screen) {
  if (m_requested && !m_movedByUser && !Within(m_asked, screen)) m_answered = answered;
}

void SavedGeometry::MovedByUser() { m_movedByUser = true; }

SavedGeometry::Rect SavedGeometry::Intended(const Rect& actual) const {
  if (!m_requested || m_movedByUser || actual != m_answered) return actual;
  return m_asked;
}

}  // namespace zentaline
