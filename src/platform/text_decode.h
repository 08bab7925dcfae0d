#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// Message texts and settings values are bytes. Where they are shown or measured they are
// decoded: as UTF-8 when the bytes are valid UTF-8, else as CP932 (Shift_JIS), the code
// page of files from the Windows programs; bytes that decode as neither become U+FFFD.
namespace zentaline::platform {

bool IsValidUtf8(std::string_view bytes);

QString DecodeText(std::string_view bytes);

// Whether the bytes are CP932 text throughout (every byte starts or ends a valid character).
bool IsValidCp932(std::string_view bytes);

// `text` as CP932 bytes; nothing when a character of it has no CP932 form.
std::optional<std::string> EncodeCp932(const QString& text);

}  // namespace zentaline::platform
