#include "file_text.h"

#include <iconv.h>

#include <cerrno>

namespace zentaline::platform {
namespace {

// `bytes` converted strictly from one encoding to another by glibc's iconv: nothing at the
// first byte that cannot be converted, or when the converter is not installed.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view bytes) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::string chunk(4 * bytes.size() + 16, '\0');
  char* in = const_cast<char*>(bytes.data());  // iconv's interface is not const-correct
  std::size_t inLeft = bytes.size();
  bool failed = false;
  while (inLeft > 0 && !failed) {
    char* outPtr = chunk.data();
    std::size_t outLeft = chunk.size();
    const std::size_t done = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(chunk.data(), chunk.size() - outLeft);
    // EINVAL: the bytes end inside a character.
    failed = done == static_cast<std::size_t>(-1) && errno != E2BIG;
  }
  ::iconv_close(cd);
  if (failed) return std::nullopt;
  return out;
}

}  // namespace

bool IsUtf8Text(std::string_view bytes) { return Convert("UTF-16LE", "UTF-8", bytes).has_value(); }

bool IsLegacyText(std::string_view bytes) { return Convert("UTF-8", "CP932", bytes).has_value(); }

std::optional<std::string> LegacyFromUtf8(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8); }

}  // namespace zentaline::platform
