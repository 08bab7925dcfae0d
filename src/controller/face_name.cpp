#include "face_name.h"

#include <optional>

#include "file_text.h"

namespace zentaline::controller {

std::string FaceNameBytes(std::string_view face, std::string_view fileBytes) {
  if (!platform::IsUtf8Text(fileBytes) && platform::IsLegacyText(fileBytes)) {
    if (std::optional<std::string> legacy = platform::LegacyFromUtf8(face)) return *legacy;
  }
  return std::string(face);
}

}  // namespace zentaline::controller
