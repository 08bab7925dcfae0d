#include "ini_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "value_parse.h"

namespace zentaline {

ConvertError::ConvertError(const std::string& text)
    : std::runtime_error("'" + text + "' は整数ではありません") {}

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

// A buffer that each thread keeps for its reads, so that a read allocates only its
// result.
struct ReadBuffer {
  std::unique_ptr<char[]> data;
  std::size_t capacity = 0;

  char* Reserve(std::size_t size) {
    if (size > capacity) {
      capacity = size < 8192 ? 8192 : size;
      data = std::make_unique_for_overwrite<char[]>(capacity);
    }
    return data.get();
  }
};

class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int Get() const { return m_fd; }
  void Reset(int fd) {
    Close();
    m_fd = fd;
  }
  // Closes now and says whether that worked (a failed close can mean lost data).
  bool Close() {
    const int fd = m_fd;
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int m_fd;
};

bool ReadAll(int fd, char* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, data + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The file's bytes in `buffer`; nothing when the file is missing or unreadable or no
// regular file (all of which read as a file without keys). O_NONBLOCK keeps a FIFO at
// the path from blocking the open; it changes nothing for a regular file.
std::optional<std::string_view> ReadForLookup(const std::string& path, ReadBuffer& buffer) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  char* data = buffer.Reserve(size);
  std::size_t got = 0;
  if (!ReadAll(fd.Get(), data, size, got)) return std::nullopt;
  return std::string_view(data, got);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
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

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A symbolic link is kept: the write replaces the file it points to.
std::string WriteTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      std::string target(resolved);
      std::free(resolved);
      return target;
    }
  }
  return path;
}

// Temporary files are named ".<name>.tmp-<random>" beside the settings file. Readers
// never open them. One left behind by a writer that was killed is removed by the next
// writer: writers make them only while holding the lock, so any that exists while the
// lock is held belongs to a writer that died.
std::string TempPrefix(const std::string& base) { return "." + base + ".tmp-"; }

void RemoveLeftovers(int dirFd, const std::string& prefix) {
  const int scanFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scanFd < 0) return;
  DIR* dir = ::fdopendir(scanFd);
  if (dir == nullptr) {
    ::close(scanFd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.starts_with(prefix)) {
      // Failure only leaves a harmless file behind.
      ::unlinkat(dirFd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

std::string RandomSuffix() {
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the random source: the process, the clock and a counter still give every
    // attempt another name.
    static std::atomic<unsigned long> counter{0};
    const unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761UL ^
                               static_cast<unsigned long>(std::clock()) ^ counter++ << 20;
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
      bytes[i] = static_cast<unsigned char>(seed >> (i * 8));
    }
  }
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (unsigned char b : bytes) suffix += kDigits[b % 36];
  return suffix;
}

// Replaces the file `base` in the directory by `text`: a new file in the same directory,
// written and flushed to disk, then renamed over the old one. The old file's permissions (and,
// where allowed, owner) are kept; a new file gets the usual 0666 less the umask.
void ReplaceFile(int dirFd, const std::string& base, const struct stat* old, std::string_view text,
                 const std::string& errorPath) {
  std::string tempName;
  Fd fd;
  for (int attempt = 0; attempt < 100 && fd.Get() < 0; ++attempt) {
    tempName = TempPrefix(base) + RandomSuffix();
    fd.Reset(::openat(dirFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Get() < 0 && errno != EEXIST) break;
  }
  if (fd.Get() < 0) throw WriteError(errorPath);
  bool ok = true;
  if (old != nullptr) {
    ok = ::fchmod(fd.Get(), old->st_mode & 07777) == 0;
    if (ok && (old->st_uid != ::geteuid() || old->st_gid != ::getegid())) {
      // Only a privileged writer may give the file back to its owner; otherwise the
      // new file belongs to the writer, which is all it can do.
      const bool chowned = ::fchown(fd.Get(), old->st_uid, old->st_gid) == 0;
      (void)chowned;
    }
  }
  ok = ok && WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0;
  ok = fd.Close() && ok;
  ok = ok && ::renameat(dirFd, tempName.c_str(), dirFd, base.c_str()) == 0;
  if (!ok) {
    ::unlinkat(dirFd, tempName.c_str(), 0);
    throw WriteError(errorPath);
  }
  // Makes the rename itself durable; some file systems cannot sync a directory, and
  // the new file is complete either way.
  ::fsync(dirFd);
}

}  // namespace

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  thread_local ReadBuffer buffer;
  const std::optional<std::string_view> text = ReadForLookup(m_path, buffer);
  if (!text) return std::string(def);
  const Location found = Locate(*text, TrimBlanks(section), TrimBlanks(key));
  if (!found.keyFound) return std::string(def);
  std::string_view value = Unquote(found.value);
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

// Writers of all processes are serialised by an exclusive flock on the directory that
// holds the file. The file itself cannot carry the lock, since every write replaces it
// by another file; a lock file beside it would be one more file to create (impossible in
// a read-only directory, where an unchanged write must still succeed) and to leave
// behind. The lock goes with the process, so a writer that is killed holds nothing.
void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view name = TrimBlanks(section);
  const std::string_view entry = TrimBlanks(key);
  if (!Writable(name, entry, value)) throw WriteError(m_path);

  const std::string target = WriteTarget(m_path);
  const std::string base = BaseNameOf(target);
  const Fd dirFd(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.Get() < 0 || base.empty()) throw WriteError(m_path);
  bool locked = true;
  while (::flock(dirFd.Get(), LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // NFS and some other network file systems cannot lock a directory. There the
    // write is still atomic, only not serialised with other writers, which beats
    // refusing every write.
    if (errno != ENOLCK && errno != EBADF && errno != EINVAL && errno != EOPNOTSUPP) {
      throw WriteError(m_path);
    }
    locked = false;
    break;
  }

  std::string text;
  struct stat st {};
  bool exists = false;
  {
    Fd fd(::openat(dirFd.Get(), base.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() >= 0) {
      if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) throw WriteError(m_path);
      text.resize(static_cast<std::size_t>(st.st_size));
      std::size_t got = 0;
      if (!ReadAll(fd.Get(), text.data(), text.size(), got)) throw WriteError(m_path);
      text.resize(got);
      exists = true;
    } else if (errno != ENOENT) {
      throw WriteError(m_path);
    }
  }

  const std::optional<std::string> rewritten = Rewrite(text, name, entry, value);
  if (!rewritten) return;
  // rename() would replace a read-only file in a writable directory; such a file is
  // meant to stay as it is.
  if (exists && ::faccessat(dirFd.Get(), base.c_str(), W_OK, AT_EACCESS) != 0) {
    throw WriteError(m_path);
  }
  // Without the lock a temporary file may belong to a writer still at work.
  if (locked) RemoveLeftovers(dirFd.Get(), TempPrefix(base));
  ReplaceFile(dirFd.Get(), base, exists ? &st : nullptr, *rewritten, m_path);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

}  // namespace zentaline
