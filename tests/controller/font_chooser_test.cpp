#include "font_chooser.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <functional>
#include <string>

#include "dlgenv_modal.h"

namespace zentaline::controller {

void PrintTo(const FontSpec& f, std::ostream* os) {
  *os << "{" << f.name << ", " << f.size << " pt, colour " << std::hex << f.color << ", style "
      << int(f.style) << std::dec << "}";
}

namespace {

using test::OnModal;

template <class T>
T* Part(FontChooser& chooser, const char* name) {
  T* part = chooser.findChild<T*>(name);
  EXPECT_NE(part, nullptr) << name;
  return part;
}

// Types `text` into `edit` key by key, as a user does.
void Type(QLineEdit* edit, const QString& text) {
  edit->clear();
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(edit, &press);
  }
}

void PickItem(FontChooser& chooser, const char* list, const char* text) {
  auto* widget = Part<QListWidget>(chooser, list);
  const auto items = widget->findItems(QString::fromUtf8(text), Qt::MatchExactly);
  ASSERT_FALSE(items.isEmpty()) << text;
  widget->setCurrentItem(items.first());
}

// The colour list as a user picks from it (activated is what a click emits).
void PickColor(FontChooser& chooser, const char* name) {
  auto* combo = Part<QComboBox>(chooser, "color");
  const int index = combo->findText(QString::fromUtf8(name));
  ASSERT_GE(index, 0) << name;
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

TEST(font_chooser, returns_face_style_size_underline_strikeout_and_colour) {
  struct Case {
    const char* name;
    FontSpec given;
    std::function<void(FontChooser&)> edit;
    FontSpec chosen;
  };
  const FontSpec notInstalled{"ＭＳ Ｐゴシック", 11, 0x01000000, kFontUnderline};
  const FontSpec shiftJisFace{"\x82\x6c\x82\x72", 12, 0x00808080, kFontBold | kFontItalic};
  const Case cases[] = {
      // A face that is not installed, a colour with a high byte and bytes that are not
      // UTF-8 all come back exactly as given.
      {"unchanged, face not installed", notInstalled, [](FontChooser&) {}, notInstalled},
      {"unchanged, face in Shift_JIS", shiftJisFace, [](FontChooser&) {}, shiftJisFace},
      {"every control changed", FontSpec{"ＭＳ Ｐゴシック", 12, 0, 0},
       [](FontChooser& c) {
         PickItem(c, "faceList", "IPAゴシック");
         PickItem(c, "styleList", "太字 斜体");
         PickItem(c, "sizeList", "20");
         Part<QCheckBox>(c, "underline")->setChecked(true);
         Part<QCheckBox>(c, "strikeout")->setChecked(true);
         PickColor(c, "赤");
       },
       FontSpec{"IPAゴシック", 20, 0x000000FF,
                kFontBold | kFontItalic | kFontUnderline | kFontStrikeout}},
      {"typed face and size, style back to regular", shiftJisFace,
       [](FontChooser& c) {
         Type(Part<QLineEdit>(c, "faceEdit"), "Noto Sans CJK JP");
         Type(Part<QLineEdit>(c, "sizeEdit"), "15");
         PickItem(c, "styleList", "標準");
         PickColor(c, "白");
       },
       FontSpec{"Noto Sans CJK JP", 15, 0x00FFFFFF, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontChooser chooser(c.given);
    c.edit(chooser);
    EXPECT_EQ(chooser.Chosen(), c.chosen);

    // The sample shows the chosen font.
    const QLabel* sample = Part<QLabel>(chooser, "sample");
    EXPECT_EQ(sample->font().pointSize(), c.chosen.size);
    EXPECT_EQ(sample->font().bold(), bool(c.chosen.style & kFontBold));
    EXPECT_EQ(sample->font().italic(), bool(c.chosen.style & kFontItalic));
    EXPECT_EQ(sample->font().underline(), bool(c.chosen.style & kFontUnderline));
    EXPECT_EQ(sample->font().strikeOut(), bool(c.chosen.style & kFontStrikeout));
    EXPECT_EQ(sample->palette().color(QPalette::WindowText), PaintColor(c.chosen.color));
  }
}

TEST(font_chooser, other_colours_come_from_the_colour_chooser) {
  FontChooser chooser(FontSpec{"IPAGothic", 12, 0x00FF0000, 0});
  const auto pickOther = [&](const QColor& pick) {
    QColor opened;
    OnModal<QColorDialog> dialog([&](QColorDialog* d) {
      opened = d->currentColor();
      if (pick.isValid()) {
        d->setCurrentColor(pick);
        d->accept();
      } else {
        d->reject();
      }
    });
    PickColor(chooser, "その他の色...");
    return opened;
  };

  EXPECT_EQ(pickOther(QColor(1, 2, 3)), QColor(0, 0, 255));  // opens on the current colour
  EXPECT_EQ(chooser.Chosen().color, 0x00030201u);
  EXPECT_EQ(Part<QComboBox>(chooser, "color")->currentText(), "カスタム");
  pickOther(QColor());  // cancelled: the custom colour stays
  EXPECT_EQ(chooser.Chosen().color, 0x00030201u);
  PickColor(chooser, "緑");
  EXPECT_EQ(chooser.Chosen().color, 0x00008000u);
}

TEST(font_chooser, refuses_an_unlisted_face_or_a_size_out_of_range) {
  struct Case {
    const char* face;
    const char* size;
    const char* message;  // nullptr: accepted
    const char* chosenFace;
  };
  const char* const badFace =
      "この名前のフォントはありません。\nフォントの一覧からフォント名を選択してください。";
  const char* const badSize = "サイズは 1 から 1638 までの数値を指定してください。";
  const Case cases[] = {
      {"  ", "12", badFace, nullptr},
      {"IPAGoth", "12", badFace, nullptr},  // only the start of a listed face
      {"IPAGothic", "0", badSize, nullptr},
      {"IPAGothic", "1639", badSize, nullptr},
      {"IPAGothic", "20000", badSize, nullptr},
      {"IPAGothic", "", badSize, nullptr},
      {"IPAGothic", "1638", nullptr, "IPAゴシック"},  // the other name of a listed face
      {" ipagothic ", "1", nullptr, "IPAゴシック"},  // taken in the list's spelling
      {"ＭＳ Ｐゴシック", "9", nullptr, "ＭＳ Ｐゴシック"},  // not installed, but opened on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " / " + c.size);
    FontChooser chooser(FontSpec{"ＭＳ Ｐゴシック", 12, 0, 0});
    chooser.show();
    Part<QLineEdit>(chooser, "faceEdit")->setText(QString::fromUtf8(c.face));
    // Typed key by key: no key of a size is swallowed, whatever its range.
    Type(Part<QLineEdit>(chooser, "sizeEdit"), QString::fromUtf8(c.size));
    EXPECT_EQ(Part<QLineEdit>(chooser, "sizeEdit")->text().toStdString(), c.size);
    if (c.message) {
      std::string shown;
      OnModal<QMessageBox> box([&](QMessageBox* b) {
        shown = b->text().toStdString();
        b->accept();
      });
      chooser.accept();
      EXPECT_EQ(shown, c.message);
      EXPECT_TRUE(chooser.isVisible());
    } else {
      chooser.accept();
      EXPECT_EQ(chooser.result(), QDialog::Accepted);
      EXPECT_EQ(chooser.Chosen().size, std::stoi(c.size));
      EXPECT_EQ(chooser.Chosen().name, c.chosenFace);
    }
  }
}

TEST(font_chooser, confirmed_untouched_it_takes_a_size_outside_the_range_as_given) {
  for (const int size : {0, -5, 2000}) {
    SCOPED_TRACE(size);
    const FontSpec given{"IPAGothic", size, 0, kFontBold};
    FontChooser chooser(given);
    chooser.show();
    // A refusal's box is noted and closed, so that the test goes on.
    bool refused = false;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        refused = true;
        box->accept();
      }
    });
    boxes.start(5);
    chooser.accept();
    EXPECT_FALSE(refused);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.Chosen(), given);
  }
}

TEST(font_chooser, lists_japanese_names_and_the_windows_faces_in_one_sorted_list) {
  const auto faces = [](const FontChooser& chooser) {
    QStringList names;
    const auto* list = chooser.findChild<QListWidget*>("faceList");
    for (int row = 0; row < list->count(); ++row) names.append(list->item(row)->text());
    return names;
  };
  const auto current = [](const FontChooser& chooser) {
    const auto* item = chooser.findChild<QListWidget*>("faceList")->currentItem();
    return item ? item->text().toStdString() : std::string();
  };

  FontChooser chooser(FontSpec{"ＭＳ Ｐゴシック", 12, 0, 0});
  const QStringList names = faces(chooser);
  // Installed families under the names fontconfig gives them in Japanese.
  for (const char* name : {"IPAゴシック", "IPA Pゴシック", "IPA明朝", "IPA P明朝"})
    EXPECT_EQ(names.count(QString::fromUtf8(name)), 1) << name;
  EXPECT_FALSE(names.contains(QStringLiteral("IPAGothic")));
  // The Windows faces that caption windows map, once each, among the other M names.
  for (const char* name : {"ＭＳ Ｐゴシック", "ＭＳ ゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝", "MS UI Gothic"}) {
    SCOPED_TRACE(name);
    const qsizetype at = names.indexOf(QString::fromUtf8(name));
    EXPECT_EQ(names.count(QString::fromUtf8(name)), 1);
    EXPECT_LT(names.indexOf(QStringLiteral("DejaVu Sans")), at);
    EXPECT_GT(names.indexOf(QStringLiteral("Noto Sans CJK JP")), at);
  }
  EXPECT_EQ(current(chooser), "ＭＳ Ｐゴシック");

  // A face that is not installed is listed in its place; one named by the other name of a
  // listed family is not listed twice and comes back as it was given.
  FontChooser missing(FontSpec{"Kana Missing", 12, 0, 0});
  const QStringList withMissing = faces(missing);
  const qsizetype at = withMissing.indexOf(QStringLiteral("Kana Missing"));
  EXPECT_LT(withMissing.indexOf(QString::fromUtf8("IPA明朝")), at);
  EXPECT_GT(withMissing.indexOf(QString::fromUtf8("ＭＳ 明朝")), at);
  EXPECT_EQ(current(missing), "Kana Missing");
  FontChooser latin(FontSpec{"IPAGothic", 12, 0, 0});
  EXPECT_EQ(faces(latin).size(), names.size());
  EXPECT_EQ(current(latin), "IPAゴシック");
  EXPECT_EQ(latin.Chosen().name, "IPAGothic");
}

}  // namespace
}  // namespace zentaline::controller
