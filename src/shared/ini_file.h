#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zentaline {

// A value that should be a colour (or another strictly converted integer) is not one.
// Message: "'<text>' は整数ではありません", and when the value came from a settings file a
// second line saying where it stands (see SettingLocation in value_parse.h).
class ConvertError : public std::runtime_error {
 public:
  explicit ConvertError(const std::string& text);
  ConvertError(const std::string& text, const std::string& where);
};

// The settings file could not be written. Message: "<path> に書き込めません".
class WriteError : public std::runtime_error {
 public:
  explicit WriteError(const std::string& path);
};

// The parsed text of a settings file, as one Load holds it.
class ParsedIniText;

// Access to one profile (INI) file. Outside a Load every read goes to the file anew, so
// that what another process wrote is seen at once; every write goes to the file under a
// lock shared by all writing processes. Values are byte strings. A file larger than
// kMaxFileSize is neither read (every read gives the default, and one line on standard
// error says why) nor written.
class IniFile {
 public:
  static constexpr std::size_t kMaxFileSize = 16u << 20;

  // While a Load lives, the reads of its file come from one read of the file made when
  // the Load began, so that a window's or a dialog's settings cost one read and one
  // parse, however many keys they take. What this object writes meanwhile is seen; what
  // other processes write is seen by the next Load. Loads may nest; each reads the file
  // anew. A Load and the reads under it belong to one thread.
  class Load {
   public:
    explicit Load(const IniFile& file);
    ~Load();
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

   private:
    const IniFile& m_file;
    std::shared_ptr<const ParsedIniText> m_outer;
  };

  explicit IniFile(std::string path);

  const std::string& Path() const { return m_path; }

  // Whether the file was larger than kMaxFileSize at the last read (or Load).
  bool TooLarge() const { return m_tooLarge.load(std::memory_order_relaxed); }

  // The file's bytes, read as every read and Load reads them: the open never blocks and
  // at most kMaxFileSize bytes are taken. Nothing when the file is missing, unreadable, no
  // regular file (a FIFO, a device) or too large.
  std::optional<std::string> ReadText() const;

  // The value (at most 2047 bytes), or `def` when the key, section or file is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // The value converted by the strict integer parser (see value_parse.h), or `def`.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t def) const;
  // Creates or replaces the entry; throws WriteError and changes nothing on failure.
  // The file is replaced by a new one that carries its owner, group, mode, ACL and other
  // extended attributes; where this writer cannot give a new file all of those (another
  // user's file), the file is rewritten in place instead. The writers' lock is waited
  // for while other writers' writes land, but for a second at most while none does,
  // after which the write goes ahead unserialised; after such a wait, writes through
  // this object do not wait again for a few seconds.
  // A write that leaves the value as readers see it does not touch the file. Names and
  // values that would break the line structure are refused with WriteError: CR, LF or
  // NUL anywhere, ']' in the section, '=' in the key, a key starting with '[' or ';'.
  // Section and key are trimmed of blanks; the value is written as given.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

 private:
  std::string m_path;
  mutable std::shared_ptr<const ParsedIniText> m_loaded;
  mutable std::atomic<bool> m_tooLarge{false};
  mutable std::atomic<bool> m_tooLargeReported{false};
  // Until this time (steady clock, ns) writes do not wait for a lock that was found
  // stuck, so that a burst of writes costs one wait, not one per key.
  std::atomic<std::int64_t> m_noLockWaitUntil{0};
};

}  // namespace zentaline
