#include "wide_text_win32.h"

#include <windows.h>

namespace zentaline::platform {

namespace {

std::wstring Decode(UINT codePage, DWORD flags, std::string_view bytes, bool& ok) {
  ok = true;
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (length <= 0) {
    ok = false;
    return {};
  }
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), size, text.data(), length);
  return text;
}

}  // namespace

std::wstring WideFromBytes(std::string_view bytes) {
  bool ok = false;
  std::wstring text = Decode(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, ok);
  if (ok) return text;
  return Decode(CP_ACP, 0, bytes, ok);
}

namespace {

std::string Encode(UINT codePage, std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::string Utf8FromWide(std::wstring_view text) { return Encode(CP_UTF8, text); }

std::string AnsiFromWide(std::wstring_view text) { return Encode(CP_ACP, text); }

}  // namespace zentaline::platform
