#include "saved_geometry.h"

namespace zentaline {

void SavedGeometry::Asked(const Rect& asked, const Rect& answered) {
  m_asked = asked;
  m_answered = answered;
  m_requested = true;
  m_movedByUser = false;
}

void SavedGeometry::Answered(const Rect& answered) {
  if (m_requested && !m_movedByUser) m_answered = answered;
}

void SavedGeometry::MovedByUser() { m_movedByUser = true; }

SavedGeometry::Rect SavedGeometry::Intended(const Rect& actual) const {
  if (!m_requested || m_movedByUser || actual != m_answered) return actual;
  return m_asked;
}

}  // namespace zentaline
