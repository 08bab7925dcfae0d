#pragma once

#include <string>
#include <string_view>

// The controller's own texts (UTF-8 in the sources and the core) and the face names that
// the font chooser hands back, between bytes and the W functions. Bytes read from the
// settings file are shown with platform::WideFromBytes.
namespace zentaline::controller {

std::wstring FromUtf8(std::string_view utf8);
std::string ToUtf8(std::wstring_view text);

// The bytes that a face name chosen in the font chooser is written as into a settings
// file that now holds `fileBytes`: in the ANSI code page when the file's text is not
// UTF-8 but is valid in that code page (a file carried over from older programs), so
// that the file keeps one encoding, and the name has a form there; UTF-8 otherwise.
std::string FaceNameBytes(std::wstring_view face, std::string_view fileBytes);

}  // namespace zentaline::controller
