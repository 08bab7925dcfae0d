#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The settings file's one write: under a lock that only its writers can take, the file is
// read, rewritten in memory and replaced by a new file in the same directory, flushed
// before it takes the old one's place, so that readers and a crash see the old file or
// the new one. The new file keeps the old one's permissions.
namespace zentaline::platform {

enum class SettingsWrite { Written, Unchanged, Failed };

// Rewrites the file at `path`: `rewrite` gets the current text (empty for a missing file)
// and gives the new text, or nothing when the file stays as it is. A file larger than
// `maxSize`, a read-only file or directory, or any failure on the way is Failed, and the
// file is then as it was. `written` gets the new text. The lock is waited for while other
// writers' writes land, a bounded time while none does; a writer that gave up on a stuck
// lock sets `noLockWaitUntil` (steady-clock nanoseconds) and does not wait again before it.
SettingsWrite WriteSettingsFile(
    const std::string& path, std::size_t maxSize,
    const std::function<std::optional<std::string>(std::string_view text)>& rewrite,
    std::atomic<std::int64_t>& noLockWaitUntil, std::string& written);

}  // namespace zentaline::platform
