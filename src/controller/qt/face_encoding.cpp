#include "face_encoding.h"

#include "text_decode.h"

namespace zentaline::controller {

std::string FaceNameBytes(const QString& face, std::string_view fileBytes) {
  if (!platform::IsValidUtf8(fileBytes) && platform::IsValidCp932(fileBytes)) {
    if (auto shiftJis = platform::EncodeCp932(face)) return *shiftJis;
  }
  return face.toStdString();
}

}  // namespace zentaline::controller
