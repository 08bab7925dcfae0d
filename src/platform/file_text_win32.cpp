#include "file_text.h"

#include <windows.h>

namespace zentaline::platform {
namespace {

// Whether the bytes are valid text in the code page.
bool Decodes(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return true;
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                             nullptr, 0) > 0;
}

}  // namespace

bool IsUtf8Text(std::string_view bytes) { return Decodes(CP_UTF8, bytes); }

bool IsLegacyText(std::string_view bytes) { return Decodes(CP_ACP, bytes); }

std::optional<std::string> LegacyFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return std::string();
  const int size = static_cast<int>(utf8.size());
  const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (wideLength <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), wideLength);
  // No best-fit characters: a character the code page lacks makes the text fail, rather
  // than turn into a look-alike.
  BOOL lossy = FALSE;
  const int length =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr, 0, nullptr, &lossy);
  if (length <= 0 || lossy) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, bytes.data(), length, nullptr,
                      nullptr);
  return bytes;
}

}  // namespace zentaline::platform
