#pragma once

#include <QString>

#include <string>
#include <string_view>

// Message texts and settings values are bytes. Where they are shown or measured they are
// decoded: as UTF-8 when the bytes are valid UTF-8, else as CP932 (Shift_JIS), the code
// page of files from the Windows programs; bytes that decode as neither become U+FFFD.
namespace zentaline::platform {

bool IsValidUtf8(std::string_view bytes);

QString DecodeText(std::string_view bytes);

}  // namespace zentaline::platform
