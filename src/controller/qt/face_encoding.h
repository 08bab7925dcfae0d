#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zentaline::controller {

// FaceNameBytes (face_name.h) for a face name as Qt's font chooser gives it.
std::string FaceNameBytes(const QString& face, std::string_view fileBytes);

}  // namespace zentaline::controller
