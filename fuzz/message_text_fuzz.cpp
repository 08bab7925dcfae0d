// The message text reader on arbitrary file bytes, against a model of text-mode line
// input written here: CR bytes dropped, the input ends at a 0x1A byte, lines come in
// pieces of at most 4095 bytes (an LF ends a piece and stays in it; a full piece ends on
// a character boundary, as WholeCharacterLength finds it, the cut character beginning the
// next piece), and each piece is cut at its first NUL. So no line holds a CR or NUL, an LF stands only at a line's end,
// and nothing after a 0x1A is seen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "message_text.h"
#include "text.h"

namespace {

std::vector<std::string> Model(std::string_view file) {
  std::string text;
  for (char c : file) {
    if (c == '\x1A') break;
    if (c != '\r') text.push_back(c);
  }
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    while (len < 4095 && pos + len < text.size()) {
      if (text[pos + len++] == '\n') break;
    }
    std::string piece = text.substr(pos, len);
    if (len == 4095 && piece.back() != '\n') {
      const std::size_t whole = zentaline::WholeCharacterLength(piece);
      if (whole > 0) piece.resize(whole);
    }
    pos += piece.size();
    lines.push_back(piece.substr(0, piece.find('\0')));
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  static const std::string path = zentaline::fuzz::ScratchDir() + "/message.txt";
  zentaline::fuzz::WriteFileBytes(path, file);

  const auto lines = zentaline::ReadMessageFile(path);
  FUZZ_CHECK(lines.has_value(), path);
  for (const std::string& line : *lines) {
    FUZZ_CHECK(line.size() <= 4095, line.substr(0, 64));
    FUZZ_CHECK(line.find_first_of(std::string_view("\r\0", 2)) == std::string::npos, line);
    const std::size_t lf = line.find('\n');
    FUZZ_CHECK(lf == std::string::npos || lf + 1 == line.size(), line);
  }
  const std::vector<std::string> want = Model(file);
  FUZZ_CHECK(*lines == want, std::to_string(lines->size()) + " lines, model " +
                                 std::to_string(want.size()));
  return 0;
}
