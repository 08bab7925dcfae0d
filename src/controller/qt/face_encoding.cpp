#include "face_encoding.h"

#include "face_name.h"

namespace zentaline::controller {

std::string FaceNameBytes(const QString& face, std::string_view fileBytes) {
  return FaceNameBytes(face.toStdString(), fileBytes);
}

}  // namespace zentaline::controller
