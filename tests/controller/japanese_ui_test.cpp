// The controller's Japanese look, in an application of its own: InstallJapaneseUi changes
// the whole application.
#include "japanese_ui.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>

#include "aboutbox.h"
#include "application.h"

namespace zentaline::controller {
namespace {

// An English text is one in ASCII with letters in it; "OK" a Japanese program shows in
// Latin letters, as a Windows one does.
bool IsJapanese(const QString& text) {
  static const QRegularExpression english(QStringLiteral("^[\\x00-\\x7f]*[A-Za-z][\\x00-\\x7f]*$"));
  return text == QStringLiteral("OK") || text == QStringLiteral("&OK") ||
         !english.match(text).hasMatch();
}

QStringList TextsOf(const QWidget& widget) {
  QStringList texts;
  for (const auto* label : widget.findChildren<QLabel*>()) texts.append(label->text());
  for (const auto* button : widget.findChildren<QAbstractButton*>()) texts.append(button->text());
  for (const auto* group : widget.findChildren<QGroupBox*>()) texts.append(group->title());
  return texts;
}

TEST(japanese_ui, colour_chooser_and_boxes_speak_japanese_in_any_locale) {
  QColorDialog chooser;
  const QStringList texts = TextsOf(chooser);
  EXPECT_GT(texts.size(), 10);
  for (const QString& text : texts) EXPECT_TRUE(IsJapanese(text)) << text.toStdString();

  QMessageBox box(QMessageBox::Critical, "Zentaline Controller", "エラー",
                  QMessageBox::Ok | QMessageBox::Cancel);
  for (const QString& text : TextsOf(box)) EXPECT_TRUE(IsJapanese(text)) << text.toStdString();
}

// Title and text in one language: only the product's name is in Latin letters.
TEST(japanese_ui, the_about_box_speaks_japanese) {
  TAboutBox about;
  EXPECT_TRUE(IsJapanese(about.windowTitle())) << about.windowTitle().toStdString();
  QStringList texts = TextsOf(about);
  EXPECT_TRUE(texts.contains(QStringLiteral("Zentaline")));
  texts.removeAll(QStringLiteral("Zentaline"));
  for (const QString& text : texts) EXPECT_TRUE(IsJapanese(text)) << text.toStdString();
}

TEST(japanese_ui, menus_and_boxes_use_a_proportional_japanese_face) {
  QMenu menu;
  QMessageBox box;
  for (const QWidget* widget : {static_cast<QWidget*>(&menu), static_cast<QWidget*>(&box)}) {
    const QFontInfo face(widget->font());
    SCOPED_TRACE(widget->metaObject()->className());
    EXPECT_EQ(face.family(), QStringLiteral("IPAPGothic"));
    EXPECT_FALSE(face.fixedPitch());
    EXPECT_EQ(face.pixelSize(), 12);
  }
}

}  // namespace
}  // namespace zentaline::controller

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Whatever the user's locale, the texts are Japanese.
  qputenv("LANG", "en_US.UTF-8");
  qputenv("LC_ALL", "C");
  ::testing::InitGoogleTest(&argc, argv);
  zentaline::platform::Application app(argc, argv, QStringLiteral("Zentaline Controller"));
  zentaline::controller::InstallJapaneseUi();
  return RUN_ALL_TESTS();
}
