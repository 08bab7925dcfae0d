#include "message_text.h"

#include <utility>

#include "settings.h"
#include "text.h"

namespace zentaline {

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr unsigned char kEndOfFileByte = 0x1A;

}  // namespace

TextModeReader::TextModeReader(platform::InputFile& file) : m_file(file), m_buffer(kReadChunk) {}

int TextModeReader::NextByte() {
  for (;;) {
    if (m_ended) return -1;
    if (m_pos == m_len) {
      if (m_consumed >= kMaxMessageBytes) {
        m_ended = true;
        return -1;
      }
      const std::ptrdiff_t got = m_file.Read(m_buffer.data(), m_buffer.size());
      // End of file, a read error and "would block" all end the input.
      if (got <= 0) {
        m_ended = true;
        return -1;
      }
      m_pos = 0;
      m_len = static_cast<std::size_t>(got);
    }
    const unsigned char byte = m_buffer[m_pos++];
    ++m_consumed;
    if (byte == '\r') continue;
    if (byte == kEndOfFileByte) {
      m_ended = true;
      return -1;
    }
    return byte;
  }
}

std::optional<std::string> TextModeReader::ReadLine() {
  std::string piece = std::exchange(m_carried, {});
  int byte = -1;
  while (piece.size() < kLinePieceBytes && (byte = NextByte()) >= 0) {
    piece.push_back(static_cast<char>(byte));
    if (byte == '\n') break;
  }
  if (piece.empty()) return std::nullopt;
  // A full piece ends on a character boundary: the bytes of a character it would cut
  // begin the next piece.
  if (piece.size() == kLinePieceBytes && piece.back() != '\n') {
    const std::size_t whole = WholeCharacterLength(piece);
    if (whole > 0) {
      m_carried = piece.substr(whole);
      piece.resize(whole);
    }
  }
  // The piece stands in a zero-filled buffer that is taken up to its first zero byte.
  const auto nul = piece.find('\0');
  if (nul != std::string::npos) piece.resize(nul);
  return piece;
}

std::optional<std::vector<std::string>> ReadMessageFile(const std::string& path) {
  // Opening a FIFO without a writer does not wait for one, and reading a FIFO or terminal
  // takes only what is there now (TextModeReader ends at "would block").
  // Regular files and devices like /dev/zero read as usual; the byte bound ends those.
  platform::InputFile file(path);
  if (!file.IsOpen() || file.IsDirectory()) return std::nullopt;

  std::vector<std::string> lines;
  TextModeReader reader(file);
  while (lines.size() < kMaxMessageLines) {
    auto line = reader.ReadLine();
    if (!line) break;
    lines.push_back(std::move(*line));
  }
  return lines;
}

std::string MissingFileLine(std::string_view filename) {
  return "ファイル " + std::string(filename);
}

std::string MessageFilePath(std::string_view filename, std::string_view settingsPath,
                            PathStyle style) {
  const bool windows = style == PathStyle::Windows;
  const auto isSeparator = [windows](char c) { return c == '/' || (windows && c == '\\'); };
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto hasDrive = [&](std::string_view name) {
    return windows && name.size() >= 2 && isLetter(name[0]) && name[1] == ':';
  };
  const bool absolute = !filename.empty() && (isSeparator(filename[0]) || hasDrive(filename));
  std::size_t folderEnd = settingsPath.size();
  while (folderEnd > 0 && !isSeparator(settingsPath[folderEnd - 1])) --folderEnd;
  // A bare drive ("C:z.ini") is a folder too: the drive's current one.
  if (folderEnd == 0 && hasDrive(settingsPath)) folderEnd = 2;
  if (absolute || filename.empty() || folderEnd == 0) return std::string(filename);
  return std::string(settingsPath.substr(0, folderEnd)) + std::string(filename);
}

MessageSource ReadMessageSource(const IniFile& ini, std::string_view section) {
  MessageSource source;
  source.filename =
      MessageFilePath(settings::Read(ini, section, settings::window::filename), ini.Path());
  if (source.filename.empty())
    source.fixedtext = settings::Read(ini, section, settings::window::fixedtext);
  return source;
}

std::vector<std::string> LoadMessageText(const MessageSource& source) {
  if (!source.filename.empty()) {
    if (auto lines = ReadMessageFile(source.filename)) return std::move(*lines);
    return {kMissingFileMessage, MissingFileLine(source.filename)};
  }
  if (source.fixedtext.empty()) return {kNoTextMessage};
  return {source.fixedtext};
}

std::vector<std::string> LoadMessageText(const IniFile& ini, std::string_view section) {
  return LoadMessageText(ReadMessageSource(ini, section));
}

MessageText::MessageText(const IniFile& ini, std::string section)
    : m_ini(ini), m_section(std::move(section)) {}

void MessageText::Load() {
  m_source = ReadMessageSource(m_ini, m_section);
  m_lines = LoadMessageText(m_source);
}

void MessageText::Clear() { m_lines.clear(); }

bool MessageText::SourceChanged() const { return ReadMessageSource(m_ini, m_section) != m_source; }

}  // namespace zentaline
