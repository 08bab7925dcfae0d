#include "ini_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input_file.h"
#include "settings_file.h"
#include "value_parse.h"

namespace zentaline {

ConvertError::ConvertError(const std::string& text)
    : std::runtime_error("'" + text + "' は整数ではありません") {}

ConvertError::ConvertError(const std::string& text, const std::string& where)
    : std::runtime_error("'" + text + "' は整数ではありません\n" + where) {}

WriteError::WriteError(const std::string& path) : std::runtime_error(path + " に書き込めません") {}

namespace {

// A read returns at most this many bytes of a value.
constexpr std::size_t kMaxValue = 2047;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Names and values are trimmed of spaces and tabs only. The result always points into
// `text`, also when it is empty, so that a writer knows where an empty value stands.
std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Names match without regard to ASCII case; bytes from 0x80 up match only exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// One pair of matching enclosing quotes, double or single, is removed.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The value a reader sees for a stored value text.
std::string_view AsRead(std::string_view stored) { return Unquote(TrimBlanks(stored)); }

std::size_t BomLength(std::string_view text) { return text.starts_with(kBom) ? kBom.size() : 0; }

// One physical line: [begin, end) is its text, `next` the start of the following line.
// CR LF, LF and CR alone all end a line.
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
};

class LineReader {
 public:
  explicit LineReader(std::string_view text)
      : m_text(text),
        m_pos(BomLength(text)),
        m_hasCr(!text.empty() && std::memchr(text.data(), '\r', text.size()) != nullptr) {}

  // Moves on to the next line whose first byte other than a blank is '[', the only
  // lines that matter outside the wanted section. Searching for '[' alone is much faster
  // than taking every line apart. False when there is no such line.
  bool SkipToBracketLine() {
    const char* data = m_text.data();
    const std::size_t size = m_text.size();
    std::size_t from = m_pos;
    while (from < size) {
      const void* hit = std::memchr(data + from, '[', size - from);
      if (hit == nullptr) break;
      const std::size_t bracket = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      std::size_t start = bracket;
      while (start > m_pos && IsBlank(data[start - 1])) --start;
      if (start == m_pos || data[start - 1] == '\n' || data[start - 1] == '\r') {
        m_pos = start;
        return true;
      }
      from = bracket + 1;
    }
    m_pos = size;
    return false;
  }

  bool Next(Line& line) {
    const std::size_t size = m_text.size();
    if (m_pos >= size) return false;
    const char* data = m_text.data();
    const std::size_t begin = m_pos;
    const void* lf = std::memchr(data + begin, '\n', size - begin);
    std::size_t end = lf ? static_cast<const char*>(lf) - data : size;
    // Most files have no CR at all; only then is the second search skipped.
    if (m_hasCr && end > begin) {
      const void* cr = std::memchr(data + begin, '\r', end - begin);
      if (cr) end = static_cast<const char*>(cr) - data;
    }
    std::size_t next = end;
    if (next < size)
      next += data[next] == '\r' && next + 1 < size && data[next + 1] == '\n' ? 2 : 1;
    line = {begin, end, next};
    m_pos = next;
    return true;
  }

 private:
  std::string_view m_text;
  std::size_t m_pos;
  bool m_hasCr;
};

enum class LineKind { Blank, Comment, Header, Entry, Other };

struct Parsed {
  LineKind kind = LineKind::Blank;
  std::string_view name;   // header: the section name; entry: the key
  std::string_view value;  // entry: the value text, trimmed, quotes not yet removed
};

// The line's text ends at a NUL byte; the lines after it are unaffected.
std::string_view Content(std::string_view text, const Line& line) {
  std::string_view content = text.substr(line.begin, line.end - line.begin);
  if (const void* nul =
          content.empty() ? nullptr : std::memchr(content.data(), '\0', content.size())) {
    content = content.substr(0, static_cast<const char*>(nul) - content.data());
  }
  return content;
}

Parsed Classify(std::string_view content) {
  std::size_t i = 0;
  while (i < content.size() && IsBlank(content[i])) ++i;
  if (i == content.size()) return {};
  if (content[i] == ';') return {LineKind::Comment, {}, {}};
  if (content[i] == '[') {
    // The name runs to the last ']' of the line; what follows it is ignored. Without
    // any ']' the line is no header and is taken like any other line below.
    const std::size_t close = content.rfind(']');
    if (close != std::string_view::npos && close > i) {
      return {LineKind::Header, TrimBlanks(content.substr(i + 1, close - i - 1)), {}};
    }
  }
  const std::size_t eq = content.find('=', i);
  if (eq == std::string_view::npos) return {LineKind::Other, {}, {}};
  return {LineKind::Entry, TrimBlanks(content.substr(i, eq - i)),
          TrimBlanks(content.substr(eq + 1))};
}

// Where a key stands in a file, or where it would go.
struct Location {
  bool sectionFound = false;
  // End of the text of the section's last entry (or of its header when it has none):
  // a new key is inserted here, before that line's line end.
  std::size_t insertAt = 0;
  bool keyFound = false;
  std::string_view value;  // the stored value text, pointing into the file's text
};

// Searches the first section named `section` (duplicates are not merged) for the first
// entry named `key`. Lines before the first header form section ""; when they hold no
// entry a later "[]" counts as that section instead.
Location Locate(std::string_view text, std::string_view section, std::string_view key) {
  Location found;
  bool inTarget = section.empty();
  bool beforeFirstHeader = true;
  Line line{};
  LineReader lines(text);
  while ((inTarget || lines.SkipToBracketLine()) && lines.Next(line)) {
    const Parsed parsed = Classify(Content(text, line));
    if (parsed.kind == LineKind::Header) {
      if (inTarget && found.sectionFound) break;
      beforeFirstHeader = false;
      inTarget = SameName(parsed.name, section);
      if (inTarget) {
        found.sectionFound = true;
        found.insertAt = line.end;
      }
    } else if (parsed.kind == LineKind::Entry && inTarget) {
      if (beforeFirstHeader) found.sectionFound = true;
      found.insertAt = line.end;
      if (SameName(parsed.name, key)) {
        found.keyFound = true;
        found.value = parsed.value;
        break;
      }
    }
  }
  return found;
}

// The line end new lines get: that of the file's first line, LF when it has none.
std::string_view LineEndOf(std::string_view text) {
  for (std::size_t i = BomLength(text); i < text.size(); ++i) {
    if (text[i] == '\n') return "\n";
    if (text[i] == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? "\r\n" : "\r";
  }
  return "\n";
}

// The file's bytes; nothing when the file is missing or unreadable or no regular file
// (all of which read as a file without keys), or larger than the bound (`tooLarge`).
std::optional<std::string> ReadFileText(const std::string& path, bool& tooLarge) {
  tooLarge = false;
  platform::InputFile file(path);
  const std::int64_t size = file.RegularFileSize();
  if (size < 0) return std::nullopt;
  if (static_cast<std::uint64_t>(size) > IniFile::kMaxFileSize) {
    tooLarge = true;
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  if (!platform::ReadFully(file, text.data(), text.size(), got)) return std::nullopt;
  text.resize(got);
  return text;
}

bool HasAny(std::string_view text, std::string_view bytes) {
  return text.find_first_of(bytes) != std::string_view::npos;
}

// Names and values that would change the line structure when written: a line end or a
// NUL anywhere (a NUL ends a line's text for readers, so "[A\0]" would not be a header
// and the entry after it would land in the section before), ']' in a section name, '='
// in a key, and a key that would read as a header or a comment.
bool Writable(std::string_view section, std::string_view key, std::string_view value) {
  constexpr std::string_view kBreaks("\r\n\0", 3);
  if (HasAny(section, kBreaks) || HasAny(key, kBreaks) || HasAny(value, kBreaks)) return false;
  if (section.find(']') != std::string_view::npos) return false;
  if (key.find('=') != std::string_view::npos) return false;
  if (!key.empty() && (key.front() == '[' || key.front() == ';')) return false;
  return true;
}

// The new text of the file, or nothing when the write leaves the value as it is.
std::optional<std::string> Rewrite(std::string_view text, std::string_view section,
                                   std::string_view key, std::string_view value) {
  const Location found = Locate(text, section, key);
  std::string out;
  if (found.keyFound) {
    if (Unquote(found.value) == AsRead(value)) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(found.value.data() - text.data());
    out.reserve(text.size() + value.size());
    out.append(text.substr(0, at)).append(value).append(text.substr(at + found.value.size()));
    return out;
  }
  const std::string_view eol = LineEndOf(text);
  if (found.sectionFound) {
    out.reserve(text.size() + eol.size() + key.size() + 1 + value.size());
    out.append(text.substr(0, found.insertAt)).append(eol).append(key).append("=").append(value);
    out.append(text.substr(found.insertAt));
    return out;
  }
  out.reserve(text.size() + section.size() + key.size() + value.size() + 3 + 3 * eol.size());
  out.append(text);
  if (out.size() > BomLength(text) && out.back() != '\n' && out.back() != '\r') out.append(eol);
  out.append("[").append(section).append("]").append(eol);
  out.append(key).append("=").append(value).append(eol);
  return out;
}

}  // namespace

// What one Load read and parsed: the sections in file order, each with its entries in
// order, looked up by the same rules as a read straight from the file.
class ParsedIniText {
 public:
  explicit ParsedIniText(std::string text) : m_text(std::move(text)) { Parse(); }
  ParsedIniText(const ParsedIniText&) = delete;
  ParsedIniText& operator=(const ParsedIniText&) = delete;

  // The stored value text of the first entry `key` in the first section `section`.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const {
    for (const Section& s : m_sections) {
      if (!SameName(s.name, section)) continue;
      for (const Entry& e : s.entries) {
        if (SameName(e.key, key)) return e.value;
      }
      return std::nullopt;
    }
    return std::nullopt;
  }

 private:
  struct Entry {
    std::string_view key;
    std::string_view value;
  };
  struct Section {
    std::string_view name;
    std::vector<Entry> entries;
  };

  // Lines before the first header form section "" only when they hold an entry; a
  // later "[]" is that section otherwise. Duplicate sections stay apart, so the first
  // one found is the one searched.
  void Parse() {
    Section beforeHeaders;
    bool inHeaders = false;
    const auto keepBeforeHeaders = [&] {
      if (!inHeaders && !beforeHeaders.entries.empty()) {
        m_sections.push_back(std::move(beforeHeaders));
      }
    };
    LineReader lines(m_text);
    Line line{};
    while (lines.Next(line)) {
      const Parsed parsed = Classify(Content(m_text, line));
      if (parsed.kind == LineKind::Header) {
        keepBeforeHeaders();
        inHeaders = true;
        m_sections.push_back({parsed.name, {}});
      } else if (parsed.kind == LineKind::Entry) {
        Section& current = inHeaders ? m_sections.back() : beforeHeaders;
        current.entries.push_back({parsed.name, parsed.value});
      }
    }
    keepBeforeHeaders();
  }

  const std::string m_text;  // the views below point into it
  std::vector<Section> m_sections;
};

IniFile::Load::Load(const IniFile& file) : m_file(file), m_outer(std::move(file.m_loaded)) {
  std::optional<std::string> text = file.ReadText();
  file.m_loaded = std::make_shared<const ParsedIniText>(text ? std::move(*text) : std::string());
}

IniFile::Load::~Load() { m_file.m_loaded = std::move(m_outer); }

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

std::optional<std::string> IniFile::ReadText() const {
  bool tooLarge = false;
  std::optional<std::string> text = ReadFileText(m_path, tooLarge);
  m_tooLarge.store(tooLarge, std::memory_order_relaxed);
  if (tooLarge && !m_tooLargeReported.exchange(true)) {
    std::fprintf(stderr, "%s: larger than %zu MiB, not read; the defaults apply\n", m_path.c_str(),
                 kMaxFileSize >> 20);
  }
  return text;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  std::optional<std::string_view> stored;
  std::optional<std::string> text;
  if (m_loaded) {
    stored = m_loaded->Find(TrimBlanks(section), TrimBlanks(key));
  } else {
    text = ReadText();
    if (!text) return std::string(def);
    const Location found = Locate(*text, TrimBlanks(section), TrimBlanks(key));
    if (found.keyFound) stored = found.value;
  }
  if (!stored) return std::string(def);
  std::string_view value = Unquote(*stored);
  if (value.size() > kMaxValue) value = value.substr(0, kMaxValue);
  return std::string(value);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t def) const {
  std::string text = ReadString(section, key, "");
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.replace(0, 2, "$");
  }
  return ParseInteger(text).value_or(def);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view name = TrimBlanks(section);
  const std::string_view entry = TrimBlanks(key);
  if (!Writable(name, entry, value)) throw WriteError(m_path);
  std::string written;
  const platform::SettingsWrite result = platform::WriteSettingsFile(
      m_path, kMaxFileSize,
      [&](std::string_view text) { return Rewrite(text, name, entry, value); },
      m_noLockWaitUntil, written);
  if (result == platform::SettingsWrite::Failed) throw WriteError(m_path);
  if (result == platform::SettingsWrite::Written && m_loaded) {
    m_loaded = std::make_shared<const ParsedIniText>(std::move(written));
  }
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

}  // namespace zentaline
