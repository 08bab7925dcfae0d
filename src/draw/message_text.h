#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ini_file.h"
#include "input_file.h"

// The caption window's message lines: read from the file named by `filename`, or the one
// line `fixedtext`, or one of the two built-in messages. Lines are byte strings kept as
// read (a line from a file keeps its LF); nothing here knows of windows or fonts.
namespace zentaline {

inline constexpr char kMissingFileMessage[] =
    "メッセージテキストファイルがありません。これはデフォルトメッセージです。";
inline constexpr char kNoTextMessage[] =
    "メッセージテキストが設定されていません。これはデフォルトメッセージです。";

// Bounds that make every load end, also on endless input (/dev/zero, a FIFO that is
// fed forever): at most this many bytes are taken from the file and at most this many
// lines are kept. Real message files are far smaller.
inline constexpr std::size_t kMaxMessageBytes = 16u * 1024u * 1024u;
inline constexpr std::size_t kMaxMessageLines = 100000;

// Text-mode line input over a file it does not own: every CR byte is dropped,
// a 0x1A byte ends the input, and a line is returned in pieces of at most
// kLinePieceBytes bytes (the LF stays at the end of the piece that holds it), cut on a
// character boundary (UTF-8, else Shift_JIS; see WholeCharacterLength). A piece is
// cut at its first NUL byte: the rest of it, its line end included, is lost. A read error
// ends the input like the end of the file; a file that would block counts as ended
// too, so that a FIFO or terminal never stalls the caller.
class TextModeReader {
 public:
  static constexpr std::size_t kLinePieceBytes = 4095;

  explicit TextModeReader(platform::InputFile& file);

  // The next piece, or nothing at the end of the input. Stops for good once
  // kMaxMessageBytes bytes have been consumed.
  std::optional<std::string> ReadLine();

 private:
  // The next byte after text-mode translation, or -1 at the end of the input.
  int NextByte();

  platform::InputFile& m_file;
  bool m_ended = false;
  std::size_t m_consumed = 0;
  std::size_t m_pos = 0;
  std::size_t m_len = 0;
  std::vector<unsigned char> m_buffer;
  // The start of a character the last piece would have cut; the next piece begins with it.
  std::string m_carried;
};

// The lines of the file at `path` (used unchanged: a relative name is resolved against
// the current directory), at most kMaxMessageLines of them, or nothing when the file
// cannot be opened or is a directory.
std::optional<std::vector<std::string>> ReadMessageFile(const std::string& path);

// The name a missing or unreadable message file is shown with, as the line after
// kMissingFileMessage.
std::string MissingFileLine(std::string_view filename);

// How file names are written: on Windows a name is absolute with a drive letter ("C:"),
// or from a root ("\\server\share", "\\dir", "/dir"), and both slashes separate;
// elsewhere only a name from "/" is absolute, and only "/" separates.
enum class PathStyle { Posix, Windows };
#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// The message file `filename` names, as found from the settings file at `settingsPath`: a
// relative name is taken from the settings file's folder, so that the settings and their
// message files travel together; an absolute one, or any name beside a settings path
// without a folder, is used as written.
std::string MessageFilePath(std::string_view filename, std::string_view settingsPath,
                            PathStyle style = kNativePathStyle);

// Where a window's message comes from: the file named by `filename` (as MessageFilePath
// finds it), or, when that is empty, the text of `fixedtext`. Equal sources give the same
// message (a file's content aside).
struct MessageSource {
  std::string filename;
  // Empty while a file is named: fixedtext is not shown then, so its edits change nothing.
  std::string fixedtext;

  bool operator==(const MessageSource&) const = default;
};

// The source the settings of `section` name now.
MessageSource ReadMessageSource(const IniFile& ini, std::string_view section);

// The lines of the message from `source`. A file that opens but holds no line gives an
// empty list; one that does not open gives kMissingFileMessage and MissingFileLine of the
// path it tried.
std::vector<std::string> LoadMessageText(const MessageSource& source);

// The lines of the window's message as the settings of `section` say.
std::vector<std::string> LoadMessageText(const IniFile& ini, std::string_view section);

// The message a caption window shows: its lines and the source they were loaded from, so
// that a reload of the settings can tell whether a hand edit of `filename` or `fixedtext`
// asks for other text.
class MessageText {
 public:
  // Reads `section` of `ini`, which must outlive this. Holds no line before the first Load.
  MessageText(const IniFile& ini, std::string section);

  // Reads the source and its lines anew.
  void Load();
  void Clear();
  const std::vector<std::string>& Lines() const { return m_lines; }

  // Whether the settings now name another source than the one the lines were loaded from.
  bool SourceChanged() const;

 private:
  const IniFile& m_ini;
  std::string m_section;
  MessageSource m_source;
  std::vector<std::string> m_lines;
};

}  // namespace zentaline
