#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zentaline {

// A value that should be a colour (or another strictly converted integer) is not one.
// Message: "'<text>' は整数ではありません".
class ConvertError : public std::runtime_error {
 public:
  explicit ConvertError(const std::string& text);
};

// The settings file could not be written. Message: "<path> に書き込めません".
class WriteError : public std::runtime_error {
 public:
  explicit WriteError(const std::string& path);
};

// Access to one profile (INI) file. It holds only the path: every read goes to the file
// anew, so that what another process wrote is seen at once, and every write replaces the
// file atomically under a lock shared by all processes. Values are byte strings.
class IniFile {
 public:
  explicit IniFile(std::string path);

  const std::string& Path() const { return m_path; }

  // The value (at most 2047 bytes), or `def` when the key, section or file is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // The value converted by the strict integer parser (see value_parse.h), or `def`.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t def) const;
  // Creates or replaces the entry; throws WriteError and changes nothing on failure.
  // A write that leaves the value as readers see it does not touch the file. Names and
  // values that would break the line structure are refused with WriteError: CR, LF or
  // NUL anywhere, ']' in the section, '=' in the key, a key starting with '[' or ';'.
  // Section and key are trimmed of blanks; the value is written as given.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

 private:
  std::string m_path;
};

}  // namespace zentaline
