// The profile reader on arbitrary file bytes. The input is the whole file; the names
// looked up come from its own lines plus a few that are never in it. Every read must
// give what a reference reader of the profile rules written here gives: its default or
// one value of one line (at most 2047 bytes, no line end, no NUL, bytes that stand in the
// file), the same in any ASCII case of the names and with blanks around them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  return AsciiUpper(TrimBlanks(a)) == AsciiUpper(TrimBlanks(b));
}

// One line of the file as the rules classify it.
struct ModelLine {
  enum Kind { Ignored, Header, Entry } kind = Ignored;
  std::string_view name;  // section name or key, trimmed
  std::string_view value; // trimmed, quotes still on
};

std::vector<ModelLine> ModelLines(std::string_view file) {
  if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
  std::vector<ModelLine> lines;
  while (!file.empty()) {
    std::size_t end = 0;
    while (end < file.size() && file[end] != '\r' && file[end] != '\n') ++end;
    std::string_view text = file.substr(0, end);
    std::size_t next = end;
    if (next < file.size()) next += file.substr(next).starts_with("\r\n") ? 2 : 1;
    file.remove_prefix(next);

    text = text.substr(0, text.find('\0'));
    const std::string_view body = TrimBlanks(text);
    ModelLine line;
    if (body.empty() || body.front() == ';') {
      // blank or comment
    } else if (body.front() == '[' && text.rfind(']') != std::string_view::npos &&
               text.rfind(']') > text.find('[')) {
      const std::size_t open = text.find('[');
      line = {ModelLine::Header, TrimBlanks(text.substr(open + 1, text.rfind(']') - open - 1)), {}};
    } else if (const std::size_t eq = body.find('='); eq != std::string_view::npos) {
      line = {ModelLine::Entry, TrimBlanks(body.substr(0, eq)), TrimBlanks(body.substr(eq + 1))};
    }
    lines.push_back(line);
  }
  return lines;
}

// The first section of that name is searched (duplicates are not merged). Lines before
// the first header are section "" when they hold an entry; otherwise a "[]" header is.
std::optional<std::string> ModelRead(const std::vector<ModelLine>& lines,
                                     std::string_view section, std::string_view key) {
  std::size_t begin = lines.size();
  bool preambleHasEntry = false;
  for (const ModelLine& line : lines) {
    if (line.kind == ModelLine::Header) break;
    preambleHasEntry = preambleHasEntry || line.kind == ModelLine::Entry;
  }
  if (TrimBlanks(section).empty() && preambleHasEntry) {
    begin = 0;
  } else {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].kind == ModelLine::Header && SameName(lines[i].name, section)) {
        begin = i + 1;
        break;
      }
    }
  }
  for (std::size_t i = begin; i < lines.size() && lines[i].kind != ModelLine::Header; ++i) {
    if (lines[i].kind != ModelLine::Entry || !SameName(lines[i].name, key)) continue;
    std::string_view value = lines[i].value;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value.substr(0, 2047));
  }
  return std::nullopt;
}

// A missing key returns each default as given, a present key the same value for both.
constexpr std::string_view kDefaultA = "\x01missing-a";
constexpr std::string_view kDefaultB = "\x02missing-b";

void CheckLookup(const IniFile& ini, std::string_view file, const std::vector<ModelLine>& model,
                 const std::string& section, const std::string& key) {
  const std::string a = ini.ReadString(section, key, kDefaultA);
  FUZZ_CHECK(a == ModelRead(model, section, key).value_or(std::string(kDefaultA)),
             section + "|" + key + "|" + a);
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
  const std::vector<ModelLine> model = ModelLines(file);
  // Straight from the file, then from what one load parsed.
  for (const std::string& section : names.sections) {
    for (const std::string& key : names.keys) CheckLookup(ini, file, model, section, key);
  }
  const IniFile::Load load(ini);
  for (const std::string& section : names.sections) {
    for (const std::string& key : names.keys) CheckLookup(ini, file, model, section, key);
  }
  return 0;
}
