#include "text_decode.h"

#include <QStringDecoder>

#include <iconv.h>

#include <cerrno>
#include <string>

namespace zentaline::platform {

namespace {

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// Converts `bytes` with `cd`. A byte it cannot convert (or a lead byte at the end) is
// replaced by U+FFFD and the conversion goes on after it.
std::string Convert(iconv_t cd, std::string_view bytes) {
  std::string out;
  std::string chunk(4 * bytes.size() + 16, '\0');
  char* in = const_cast<char*>(bytes.data());  // iconv's interface is not const-correct
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = chunk.data();
    std::size_t outLeft = chunk.size();
    const std::size_t done = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(chunk.data(), chunk.size() - outLeft);
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += kReplacementUtf8;
      ++in;
      --inLeft;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

// CP932 bytes as UTF-8 through glibc's iconv, bytes that start no valid character
// replaced by U+FFFD.
std::string Cp932ToUtf8(std::string_view bytes) {
  iconv_t cd = ::iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No CP932 converter installed: keep ASCII, replace the rest.
    std::string out;
    for (const char byte : bytes) {
      if (static_cast<unsigned char>(byte) < 0x80) {
        out += byte;
      } else {
        out += kReplacementUtf8;
      }
    }
    return out;
  }
  std::string out = Convert(cd, bytes);
  ::iconv_close(cd);
  return out;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  return !decoder.hasError();
}

QString DecodeText(std::string_view bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  if (!decoder.hasError()) return text;
  const std::string utf8 = Cp932ToUtf8(bytes);
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace zentaline::platform
