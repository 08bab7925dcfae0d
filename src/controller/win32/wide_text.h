#pragma once

#include <string>
#include <string_view>

// The controller's own texts (UTF-8 in the sources and the core) and the face names that
// the font chooser hands back, between bytes and the W functions. Bytes read from the
// settings file are shown with platform::WideFromBytes.
namespace zentaline::controller {

std::wstring FromUtf8(std::string_view utf8);
std::string ToUtf8(std::wstring_view text);

// FaceNameBytes (face_name.h) for a face name as the font chooser gives it.
std::string FaceNameBytes(std::wstring_view face, std::string_view fileBytes);

}  // namespace zentaline::controller
