#include "wide_text.h"

#include <windows.h>

#include "face_name.h"

namespace zentaline::controller {
namespace {

// False when the bytes are not valid text in the code page.
bool Decode(UINT codePage, std::string_view bytes, std::wstring& text) {
  text.clear();
  if (bytes.empty()) return true;
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return false;
  text.resize(static_cast<std::size_t>(length));
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(), length);
  return true;
}

}  // namespace

std::wstring FromUtf8(std::string_view utf8) {
  std::wstring text;
  Decode(CP_UTF8, utf8, text);
  return text;
}

std::string ToUtf8(std::wstring_view text) {
  const int size = static_cast<int>(text.size());
  std::string bytes(
      static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr)),
      '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                      nullptr);
  return bytes;
}

std::string FaceNameBytes(std::wstring_view face, std::string_view fileBytes) {
  return FaceNameBytes(ToUtf8(face), fileBytes);
}

}  // namespace zentaline::controller
