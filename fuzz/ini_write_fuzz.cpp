// The profile writer on arbitrary file bytes and an arbitrary entry. After WriteString
// either the write was refused (WriteError, exactly for names and values that would break
// the line structure) and the file is byte for byte as before, or the entry reads back as
// a reader would see the value, and every other lookup reads as it did before the write.
// No temporary file may be left beside the settings file.
//
// Input: a pick byte (last byte), then section, key and value as libFuzzer's
// backslash-terminated strings ("S\|k\|v\|"), then the file's bytes. The pick byte can
// replace the section and the key by names taken from the file's own lines, and can make
// the file missing when it is empty.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "ini_file.h"

namespace {

using zentaline::IniFile;
using zentaline::WriteError;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Names as a reader matches them: trimmed, ASCII case ignored.
bool SameName(std::string_view a, std::string_view b) {
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// What a reader returns for a value written as given: trimmed of blanks, one pair of
// enclosing matching quotes removed, at most 2047 bytes.
std::string AsRead(std::string_view value) {
  value = TrimBlanks(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, 2047));
}

// Entries the writer must refuse: a line end or NUL anywhere, ']' in the section name,
// '=' in the key, a key that would read as a header or a comment.
bool MustRefuse(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view breaks("\r\n\0", 3);
  for (std::string_view text : {section, key, value}) {
    if (text.find_first_of(breaks) != std::string_view::npos) return true;
  }
  const std::string_view k = TrimBlanks(key);
  return TrimBlanks(section).find(']') != std::string_view::npos ||
         k.find('=') != std::string_view::npos ||
         (!k.empty() && (k.front() == '[' || k.front() == ';'));
}

constexpr std::string_view kMissing = "\x01missing";

struct Lookup {
  std::string section;
  std::string key;
  std::string before;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
  std::string section = in.ConsumeRandomLengthString(64);
  std::string key = in.ConsumeRandomLengthString(64);
  const std::string value = in.ConsumeRandomLengthString(3000);
  const std::string file = in.ConsumeRemainingBytesAsString();

  const zentaline::fuzz::Names names = zentaline::fuzz::NamesFromLines(file, 8);
  if ((pick & 1) != 0 && !names.sections.empty()) {
    section = names.sections[(pick >> 2) % names.sections.size()];
  }
  if ((pick & 2) != 0 && !names.keys.empty()) {
    key = names.keys[(pick >> 5) % names.keys.size()];
  }

  const std::string& dir = zentaline::fuzz::ScratchDir();
  const std::string path = dir + "/write.ini";
  const bool existed = !(file.empty() && (pick & 0x80) != 0);
  if (existed) {
    zentaline::fuzz::WriteFileBytes(path, file);
  } else {
    ::unlink(path.c_str());
  }
  IniFile ini(path);

  std::vector<std::string> sections = names.sections;
  sections.push_back("");
  sections.push_back(section);
  std::vector<std::string> keys = names.keys;
  keys.push_back(key);
  std::vector<Lookup> lookups;
  for (const std::string& s : sections) {
    for (const std::string& k : keys) lookups.push_back({s, k, ini.ReadString(s, k, kMissing)});
  }

  // Whether the entry was there before: a missing one reads as either default.
  const bool wasFound = ini.ReadString(section, key, "") == lookups.back().before;
  bool refused = false;
  try {
    ini.WriteString(section, key, value);
  } catch (const WriteError&) {
    refused = true;
  }
  FUZZ_CHECK(refused == MustRefuse(section, key, value), section + "|" + key + "|" + value);

  std::string after;
  const bool exists = zentaline::fuzz::ReadFileBytes(path, after);
  // Beside the file only the writers' lock file may stay.
  std::vector<std::string> entries = zentaline::fuzz::DirEntries(dir);
  std::erase(entries, ".write.ini.lock");
  FUZZ_CHECK(entries.size() == (exists ? 1u : 0u), entries.empty() ? "" : entries.back());
  if (refused) {
    FUZZ_CHECK(exists == existed, path);
    FUZZ_CHECK(after == file, after);
    return 0;
  }
  FUZZ_CHECK(exists, path);
  const std::string expected = AsRead(value);
  FUZZ_CHECK(ini.ReadString(section, key, kMissing) == expected, after);
  // A write that leaves the value as a reader sees it leaves the file untouched (values
  // cut at 2047 bytes when read may still differ further on).
  if (wasFound && lookups.back().before == expected && expected.size() < 2047) {
    FUZZ_CHECK(after == file, after);
  }
  for (const Lookup& l : lookups) {
    const std::string now = ini.ReadString(l.section, l.key, kMissing);
    if (SameName(l.section, section) && SameName(l.key, key)) {
      FUZZ_CHECK(now == expected, l.section + "|" + l.key + "|" + after);
    } else {
      FUZZ_CHECK(now == l.before, l.section + "|" + l.key + "|" + after);
    }
  }
  return 0;
}
