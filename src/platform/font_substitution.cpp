#include "font_substitution.h"

#include <QFont>

#include <mutex>

namespace zentaline::platform {
namespace {

struct Substitution {
  const char* face;
  const char* substitute;
  bool offered;  // the name a Japanese Windows font chooser lists the face under
};
constexpr Substitution kSubstitutions[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic", true}, {"MS PGothic", "IPAPGothic", false},
    {"ＭＳ ゴシック", "IPAGothic", true},    {"MS Gothic", "IPAGothic", false},
    {"ＭＳ 明朝", "IPAMincho", true},        {"MS Mincho", "IPAMincho", false},
    {"ＭＳ Ｐ明朝", "IPAPMincho", true},     {"MS PMincho", "IPAPMincho", false},
    {"MS UI Gothic", "IPAPGothic", true},
};

}  // namespace

void InstallFontSubstitutions() {
  static std::once_flag once;
  std::call_once(once, [] {
    const QString notoJp = QStringLiteral("Noto Sans CJK JP");
    for (const Substitution& entry : kSubstitutions) {
      QFont::insertSubstitutions(QString::fromUtf8(entry.face),
                                 QStringList{QString::fromUtf8(entry.substitute), notoJp});
    }
  });
}

QStringList WindowsFaces() {
  QStringList faces;
  for (const Substitution& entry : kSubstitutions)
    if (entry.offered) faces.append(QString::fromUtf8(entry.face));
  return faces;
}

}  // namespace zentaline::platform
