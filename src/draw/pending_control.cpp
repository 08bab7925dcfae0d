#include "pending_control.h"

#include "control_message.h"

namespace zentaline {
namespace {

// How much an action covers: each one covers every one ranked below it; 0 is unknown.
int Rank(std::int32_t code) {
  switch (code) {
    case CTRL_RELOAD_LOOK:
      return 1;
    case CTRL_RELOAD_ALL:
      return 2;
    case CTRL_CLOSE:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

bool PendingControl::Add(std::int32_t code) {
  if (Rank(code) == 0) return false;
  const bool first = !m_code.has_value();
  if (first || Rank(code) > Rank(*m_code)) m_code = code;
  return first;
}

std::optional<std::int32_t> PendingControl::Take() {
  const std::optional<std::int32_t> code = m_code;
  m_code.reset();
  return code;
}

}  // namespace zentaline
