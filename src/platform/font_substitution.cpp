#include "font_substitution.h"

#include <QFont>
#include <QStringList>

#include <mutex>

namespace zentaline::platform {

void InstallFontSubstitutions() {
  static std::once_flag once;
  std::call_once(once, [] {
    const QString notoJp = QStringLiteral("Noto Sans CJK JP");
    const struct {
      const char* face;
      const char* substitute;
    } table[] = {
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS PGothic", "IPAPGothic"},
        {"ＭＳ ゴシック", "IPAGothic"},    {"MS Gothic", "IPAGothic"},
        {"ＭＳ 明朝", "IPAMincho"},        {"MS Mincho", "IPAMincho"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},     {"MS PMincho", "IPAPMincho"},
        {"MS UI Gothic", "IPAPGothic"},
    };
    for (const auto& entry : table) {
      QFont::insertSubstitutions(QString::fromUtf8(entry.face),
                                 QStringList{QString::fromUtf8(entry.substitute), notoJp});
    }
  });
}

}  // namespace zentaline::platform
