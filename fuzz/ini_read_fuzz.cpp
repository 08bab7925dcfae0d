// The profile reader on arbitrary file bytes. The input is the whole file; the names
// looked up come from its own lines plus a few that are never in it. Every read must
// return either its default or one value of one line (at most 2047 bytes, no line end,
// no NUL, bytes that stand in the file), and must not depend on the ASCII case of the
// names or on blanks around them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ini_file.h"

namespace {

using zentaline::IniFile;

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return out;
}

// A missing key returns each default as given, a present key the same value for both.
constexpr std::string_view kDefaultA = "\x01missing-a";
constexpr std::string_view kDefaultB = "\x02missing-b";

void CheckLookup(const IniFile& ini, std::string_view file, const std::string& section,
                 const std::string& key) {
  const std::string a = ini.ReadString(section, key, kDefaultA);
  const std::string b = ini.ReadString(section, key, kDefaultB);
  const bool found = a == b;
  FUZZ_CHECK(found || (a == kDefaultA && b == kDefaultB), section + "|" + key);
  if (found) {
    FUZZ_CHECK(a.size() <= 2047, key);
    FUZZ_CHECK(a.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos, a);
    FUZZ_CHECK(file.find(a) != std::string_view::npos, a);
  }
  FUZZ_CHECK(ini.ReadString(AsciiUpper(section), AsciiUpper(key), kDefaultA) == a, a);
  FUZZ_CHECK(ini.ReadString(" \t" + section + "\t ", "  " + key + "\t", kDefaultA) == a, a);
  // Any outcome is fine; it must only not crash or overflow.
  (void)ini.ReadInteger(section, key, -7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  static const std::string path = zentaline::fuzz::ScratchDir() + "/read.ini";
  zentaline::fuzz::WriteFileBytes(path, file);
  const IniFile ini(path);

  zentaline::fuzz::Names names = zentaline::fuzz::NamesFromLines(file, 4);
  names.sections.push_back("");
  names.sections.push_back("NoSuchSection");
  names.keys.push_back("nosuchkey");
  for (const std::string& section : names.sections) {
    for (const std::string& key : names.keys) CheckLookup(ini, file, section, key);
  }
  return 0;
}
