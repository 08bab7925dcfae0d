#include "wide_text_win32.h"

#include <windows.h>

#include <climits>

namespace zentaline::platform {
namespace {

// Converts at most INT_MAX bytes: longer texts are not shown or measured whole anyway.
int ClampedSize(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

std::wstring Convert(UINT codePage, DWORD flags, std::string_view bytes, bool& ok) {
  ok = true;
  if (bytes.empty()) return {};
  const int size = ClampedSize(bytes.size());
  const int length = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (length <= 0) {
    ok = false;
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

std::wstring WideFromBytes(std::string_view bytes) {
  bool ok = false;
  std::wstring wide = Convert(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, ok);
  if (ok) return wide;
  return Convert(CP_ACP, 0, bytes, ok);
}

std::string AnsiFromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = ClampedSize(text.size());
  const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace zentaline::platform
