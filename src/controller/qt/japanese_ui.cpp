#include "japanese_ui.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

#include "font_substitution.h"

namespace zentaline::controller {
namespace {

// Qt's texts that its Japanese translation leaves in English or that must read the same
// without it: the colour chooser and the standard buttons.
struct FixedText {
  const char* context;
  const char* source;
  const char* japanese;
};
constexpr FixedText kFixedTexts[] = {
    {"QColorDialog", "Hu&e:", "色合い(&E):"},
    {"QColorDialog", "&Sat:", "鮮やかさ(&S):"},
    {"QColorDialog", "&Val:", "明るさ(&V):"},
    {"QColorDialog", "&Red:", "赤(&R):"},
    {"QColorDialog", "&Green:", "緑(&G):"},
    {"QColorDialog", "Bl&ue:", "青(&U):"},
    {"QColorDialog", "A&lpha channel:", "アルファ チャネル(&L):"},
    {"QColorDialog", "&HTML:", "HTML 形式(&H):"},
    {"QColorDialog", "&Basic colors", "基本色(&B)"},
    {"QColorDialog", "&Custom colors", "作成した色(&C)"},
    {"QColorDialog", "&Add to Custom Colors", "色の追加(&A)"},
    {"QColorDialog", "&Pick Screen Color", "画面から色を取得(&P)"},
    {"QColorDialog", "Cursor at %1, %2\nPress ESC to cancel",
     "カーソルの位置 %1, %2\nEsc キーで取り消します"},
    {"QColorDialog", "Select Color", "色の選択"},
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Cancel", "キャンセル"},
};

class FixedTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char*,
                    int) const override {
    if (!context || !sourceText) return {};
    for (const FixedText& text : kFixedTexts) {
      if (std::strcmp(text.context, context) == 0 && std::strcmp(text.source, sourceText) == 0)
        return QString::fromUtf8(text.japanese);
    }
    return {};
  }

  bool isEmpty() const override { return false; }
};

}  // namespace

void InstallJapaneseUi() {
  platform::InstallFontSubstitutions();
  QFont uiFont(QStringLiteral("MS UI Gothic"));
  uiFont.setPixelSize(12);
  QApplication::setFont(uiFont);

  // Translators installed later are asked first: our texts, then Qt's translation.
  auto* qtTexts = new QTranslator(qApp);
  if (qtTexts->load(QStringLiteral("qtbase_ja"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qtTexts);
  } else {
    delete qtTexts;
  }
  QCoreApplication::installTranslator(new FixedTranslator(qApp));
}

}  // namespace zentaline::controller
