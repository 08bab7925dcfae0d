#pragma once

#include <cstdint>
#include <optional>

// The control codes a caption window has received and not yet acted on, merged into the
// one action that covers them all, so that a flood of codes costs one reload and a close
// never waits behind reloads: a close overtakes any reload, a full reload covers a reload
// of the look. Unknown codes are not kept. It decides nothing about when the action runs.
namespace zentaline {

class PendingControl {
 public:
  // Merges `code` in; true when nothing was pending before (the caller then arranges for
  // Take to be called), false when it merged into what was pending or is unknown.
  bool Add(std::int32_t code);
  // The code to act on for everything added since the last Take; nothing is pending
  // afterwards.
  std::optional<std::int32_t> Take();
  bool Pending() const { return m_code.has_value(); }

 private:
  std::optional<std::int32_t> m_code;
};

}  // namespace zentaline
