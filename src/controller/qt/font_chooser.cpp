#include "font_chooser.h"

#include <QCheckBox>
#include <QCollator>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "fixed_dialog.h"
#include "font_names.h"
#include "font_substitution.h"
#include "settings.h"
#include "text_decode.h"
#include "window_look.h"

namespace zentaline::controller {

namespace {

// The sizes the settings take.
constexpr int kMinSize = settings::window::fontsize.min;
constexpr int kMaxSize = settings::window::fontsize.max;

struct BasicColor {
  const char* name;
  std::uint32_t value;  // 0x00BBGGRR
};

// The sixteen colours a font chooser traditionally offers, in their usual order.
constexpr std::array<BasicColor, 16> kBasicColors{{
    {"黒", 0x000000},   {"茶", 0x000080},     {"緑", 0x008000},   {"オリーブ", 0x008080},
    {"紺", 0x800000},   {"紫", 0x800080},     {"青緑", 0x808000}, {"灰色", 0x808080},
    {"銀", 0xC0C0C0},   {"赤", 0x0000FF},     {"黄緑", 0x00FF00}, {"黄", 0x00FFFF},
    {"青", 0xFF0000},   {"赤紫", 0xFF00FF},   {"水色", 0xFFFF00}, {"白", 0xFFFFFF},
}};
constexpr int kCustomRow = static_cast<int>(kBasicColors.size());

// Rows of the style list and the bits each stands for.
constexpr std::array<std::pair<const char*, std::uint8_t>, 4> kStyles{{
    {"標準", 0},
    {"斜体", kFontItalic},
    {"太字", kFontBold},
    {"太字 斜体", kFontBold | kFontItalic},
}};

constexpr std::array<int, 16> kSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// A face list item's other name: the name Qt lists an installed family under when the
// item shows its Japanese name; a user may type either.
constexpr int kOtherNameRole = Qt::UserRole;

// The faces the chooser offers, each with its other name (or empty), sorted as a Japanese
// user expects (a full-width "ＭＳ" among the "MS" names, case ignored): the installed
// families under their Japanese names where they have one, the Windows faces that the
// caption window maps to installed ones, and the given face wherever it sorts.
std::vector<std::pair<QString, QString>> FaceList(const QString& givenFace) {
  const QHash<QString, QString> japanese = platform::JapaneseFamilyNames();
  std::vector<std::pair<QString, QString>> faces;
  QStringList seen;
  const auto add = [&](const QString& face, const QString& otherName) {
    if (face.isEmpty() || seen.contains(face, Qt::CaseInsensitive)) return;
    seen.append(face);
    faces.emplace_back(face, otherName);
  };
  for (QString family : QFontDatabase::families()) {
    // A family that several foundries provide is listed once, under its plain name.
    const qsizetype foundry = family.indexOf(QStringLiteral(" ["));
    if (foundry > 0 && family.endsWith(QLatin1Char(']'))) family.truncate(foundry);
    const auto name = japanese.constFind(family);
    if (name == japanese.constEnd()) {
      add(family, QString());
    } else {
      add(*name, family);
    }
  }
  for (const QString& face : platform::WindowsFaces()) add(face, QString());
  const bool givenListed = std::any_of(faces.begin(), faces.end(), [&](const auto& entry) {
    return entry.second.compare(givenFace, Qt::CaseInsensitive) == 0;
  });
  if (!givenListed) add(givenFace, QString());

  QCollator order{QLocale(QLocale::Japanese, QLocale::Japan)};
  order.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(faces.begin(), faces.end(), [&](const auto& a, const auto& b) {
    return order.compare(a.first, b.first) < 0;
  });
  return faces;
}

QIcon Swatch(std::uint32_t colorValue) {
  QPixmap pixmap(24, 12);
  pixmap.fill(PaintColor(colorValue));
  return QIcon(pixmap);
}

}  // namespace

QColor PaintColor(std::uint32_t colorValue) {
  return QColor(colorValue & 0xFF, (colorValue >> 8) & 0xFF, (colorValue >> 16) & 0xFF);
}

std::uint32_t ColorValueOf(const QColor& color) {
  const QColor rgb = color.toRgb();
  return static_cast<std::uint32_t>(rgb.red()) | static_cast<std::uint32_t>(rgb.green()) << 8 |
         static_cast<std::uint32_t>(rgb.blue()) << 16;
}

FontChooser::FontChooser(const FontSpec& font, QWidget* parent)
    : QDialog(parent, platform::kFixedDialogFlags), m_given(font) {
  platform::KeepUnminimized(this);
  setWindowTitle(QStringLiteral("フォント"));
  if (parent) setFont(parent->font());

  m_faceEdit = new QLineEdit(this);
  m_faceEdit->setObjectName("faceEdit");
  m_faceList = new QListWidget(this);
  m_faceList->setObjectName("faceList");
  m_styleEdit = new QLineEdit(this);
  m_styleEdit->setReadOnly(true);
  m_styleEdit->setFocusPolicy(Qt::NoFocus);
  m_styleList = new QListWidget(this);
  m_styleList->setObjectName("styleList");
  m_sizeEdit = new QLineEdit(this);
  m_sizeEdit->setObjectName("sizeEdit");
  // Digits only; a size out of range is refused with a message when the chooser is
  // confirmed, not by keys that silently do nothing.
  m_sizeEdit->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_sizeEdit));
  m_sizeList = new QListWidget(this);
  m_sizeList->setObjectName("sizeList");

  auto* faceLabel = new QLabel(QStringLiteral("フォント名(&F):"), this);
  faceLabel->setBuddy(m_faceEdit);
  auto* styleLabel = new QLabel(QStringLiteral("スタイル(&Y):"), this);
  styleLabel->setBuddy(m_styleList);
  auto* sizeLabel = new QLabel(QStringLiteral("サイズ(&S):"), this);
  sizeLabel->setBuddy(m_sizeEdit);

  const QString givenFace = platform::DecodeText(font.name);
  for (const auto& [face, otherName] : FaceList(givenFace)) {
    auto* item = new QListWidgetItem(face, m_faceList);
    item->setData(kOtherNameRole, otherName);
  }
  for (const auto& [name, bits] : kStyles) m_styleList->addItem(QString::fromUtf8(name));
  for (int size : kSizes) m_sizeList->addItem(QString::number(size));

  m_faceList->setFixedSize(180, 130);
  m_styleList->setFixedSize(110, 130);
  m_sizeList->setFixedSize(60, 130);

  auto* effects = new QGroupBox(QStringLiteral("文字飾り"), this);
  m_strikeout = new QCheckBox(QStringLiteral("取り消し線(&K)"), effects);
  m_strikeout->setObjectName("strikeout");
  m_underline = new QCheckBox(QStringLiteral("下線(&U)"), effects);
  m_underline->setObjectName("underline");
  m_color = new QComboBox(effects);
  m_color->setObjectName("color");
  m_color->setIconSize(QSize(24, 12));
  for (const BasicColor& basic : kBasicColors) {
    m_color->addItem(Swatch(basic.value), QString::fromUtf8(basic.name), basic.value);
  }
  m_color->addItem(QStringLiteral("その他の色..."));
  auto* colorLabel = new QLabel(QStringLiteral("色(&C):"), effects);
  colorLabel->setBuddy(m_color);
  auto* effectsLayout = new QVBoxLayout(effects);
  effectsLayout->addWidget(m_strikeout);
  effectsLayout->addWidget(m_underline);
  effectsLayout->addWidget(colorLabel);
  effectsLayout->addWidget(m_color);
  effectsLayout->addStretch();

  auto* sampleBox = new QGroupBox(QStringLiteral("サンプル"), this);
  m_sample = new QLabel(QStringLiteral("Aaあぁアァ亜宇"), sampleBox);
  m_sample->setObjectName("sample");
  m_sample->setAlignment(Qt::AlignCenter);
  m_sample->setFixedSize(200, 64);
  auto* sampleLayout = new QVBoxLayout(sampleBox);
  sampleLayout->addWidget(m_sample);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
  connect(ok, &QPushButton::clicked, this, &FontChooser::accept);
  connect(cancel, &QPushButton::clicked, this, &FontChooser::reject);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();

  auto* grid = new QGridLayout(this);
  grid->addWidget(faceLabel, 0, 0);
  grid->addWidget(styleLabel, 0, 1);
  grid->addWidget(sizeLabel, 0, 2);
  grid->addWidget(m_faceEdit, 1, 0);
  grid->addWidget(m_styleEdit, 1, 1);
  grid->addWidget(m_sizeEdit, 1, 2);
  grid->addWidget(m_faceList, 2, 0);
  grid->addWidget(m_styleList, 2, 1);
  grid->addWidget(m_sizeList, 2, 2);
  grid->addWidget(effects, 3, 0);
  grid->addWidget(sampleBox, 3, 1, 1, 2);
  grid->addLayout(buttons, 0, 3, 4, 1);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(m_faceList, &QListWidget::currentTextChanged, this, [this](const QString& face) {
    if (face.isEmpty()) return;
    m_faceEdit->setText(face);
    UpdateSample();
  });
  connect(m_faceEdit, &QLineEdit::textEdited, this, [this](const QString& face) {
    SelectFace(face);
    UpdateSample();
  });
  connect(m_styleList, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) m_styleEdit->setText(m_styleList->item(row)->text());
    UpdateSample();
  });
  connect(m_sizeList, &QListWidget::currentTextChanged, this, [this](const QString& size) {
    if (size.isEmpty()) return;
    m_sizeEdit->setText(size);
    UpdateSample();
  });
  connect(m_sizeEdit, &QLineEdit::textEdited, this, [this](const QString& size) {
    SelectSize(size);
    UpdateSample();
  });
  connect(m_strikeout, &QCheckBox::toggled, this, &FontChooser::UpdateSample);
  connect(m_underline, &QCheckBox::toggled, this, &FontChooser::UpdateSample);
  connect(m_color, &QComboBox::activated, this, &FontChooser::ColorActivated);

  m_faceEdit->setText(givenFace);
  SelectFace(givenFace);
  const std::uint8_t bold = font.style & (kFontBold | kFontItalic);
  for (int row = 0; row < static_cast<int>(kStyles.size()); ++row) {
    if (kStyles[row].second == bold) m_styleList->setCurrentRow(row);
  }
  m_sizeEdit->setText(QString::number(font.size));
  SelectSize(m_sizeEdit->text());
  m_strikeout->setChecked(font.style & kFontStrikeout);
  m_underline->setChecked(font.style & kFontUnderline);
  SetCustomColor(font.color);
  UpdateSample();
  m_faceEdit->setFocus();
}

QString FontChooser::ListedFace() const {
  const QListWidgetItem* item = FaceItem(m_faceEdit->text().trimmed());
  return item ? item->text() : QString();
}

QListWidgetItem* FontChooser::FaceItem(const QString& face) const {
  if (face.isEmpty()) return nullptr;
  for (int row = 0; row < m_faceList->count(); ++row) {
    QListWidgetItem* item = m_faceList->item(row);
    if (item->text().compare(face, Qt::CaseInsensitive) == 0 ||
        item->data(kOtherNameRole).toString().compare(face, Qt::CaseInsensitive) == 0)
      return item;
  }
  return nullptr;
}

FontSpec FontChooser::Chosen() const {
  QString face = ListedFace();
  if (face.isEmpty()) face = m_faceEdit->text().trimmed();
  const QString givenFace = platform::DecodeText(m_given.name);
  // The face it opened on, under either of its names, is the face it opened on.
  const QListWidgetItem* givenItem = FaceItem(givenFace);
  const bool sameFace = face == givenFace || (givenItem && givenItem == FaceItem(face));
  const FontSpec opened{givenFace.toStdString(), m_given.size, m_given.color, m_given.style};
  FontSpec shown;
  shown.name = sameFace ? opened.name : face.toStdString();
  bool ok = false;
  const int size = m_sizeEdit->text().toInt(&ok);
  shown.size = ok ? size : m_given.size;
  shown.style = StyleBits();
  shown.color = m_color->currentData().toUInt();
  return ConfirmedFont(m_given, opened, shown);
}

void FontChooser::accept() {
  // A face must be one of the list (the installed families and the face it opened on), so
  // that a typing error is not stored as a face that silently falls back to another.
  if (ListedFace().isEmpty()) {
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("この名前のフォントはありません。\n"
                                        "フォントの一覧からフォント名を選択してください。"));
    m_faceEdit->setFocus();
    m_faceEdit->selectAll();
    return;
  }
  // A size is checked only when the user changed it: one the settings hold stands.
  bool ok = false;
  const int size = m_sizeEdit->text().toInt(&ok);
  const bool sizeGiven = ok && size == m_given.size;
  if (!sizeGiven && (!ok || size < kMinSize || size > kMaxSize)) {
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("サイズは %1 から %2 までの数値を指定してください。")
                             .arg(kMinSize)
                             .arg(kMaxSize));
    m_sizeEdit->setFocus();
    m_sizeEdit->selectAll();
    return;
  }
  QDialog::accept();
}

void FontChooser::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The lists can scroll only once they are laid out.
  for (QListWidget* list : {m_faceList, m_sizeList}) {
    if (QListWidgetItem* current = list->currentItem()) {
      list->scrollToItem(current, QAbstractItemView::PositionAtCenter);
    }
  }
}

void FontChooser::SelectFace(const QString& face) {
  QListWidgetItem* match = FaceItem(face);
  if (!match && !face.isEmpty()) {
    const auto prefix = m_faceList->findItems(face, Qt::MatchStartsWith);
    if (!prefix.isEmpty()) match = prefix.first();
  }
  // Selecting must not write the item's text back into the edit the user is typing in.
  const QSignalBlocker block(m_faceList);
  if (match) {
    m_faceList->setCurrentItem(match);
    m_faceList->scrollToItem(match, QAbstractItemView::PositionAtCenter);
  } else {
    m_faceList->clearSelection();
  }
}

void FontChooser::SelectSize(const QString& size) {
  const QSignalBlocker block(m_sizeList);
  const auto exact = m_sizeList->findItems(size, Qt::MatchFixedString);
  if (exact.isEmpty()) {
    m_sizeList->clearSelection();
  } else {
    m_sizeList->setCurrentItem(exact.first());
  }
}

void FontChooser::ColorActivated(int index) {
  if (index == m_color->count() - 1) {
    // A child on the heap: should this chooser be freed while the colour chooser runs
    // (the program ends), the colour chooser goes with it and nothing below runs.
    QPointer<QColorDialog> dialog =
        new QColorDialog(PaintColor(m_color->itemData(m_lastColorIndex).toUInt()), this);
    dialog->setWindowTitle(QStringLiteral("色の設定"));
    platform::KeepUnminimized(dialog);
    platform::KeepAboveCaptions(dialog);
    const int result = dialog->exec();
    if (!dialog) return;
    const QColor chosen = dialog->selectedColor();
    delete dialog;
    if (result == QDialog::Accepted) {
      SetCustomColor(ColorValueOf(chosen));
    } else {
      m_color->setCurrentIndex(m_lastColorIndex);
    }
  } else {
    m_lastColorIndex = index;
  }
  UpdateSample();
}

void FontChooser::SetCustomColor(std::uint32_t colorValue) {
  for (int row = 0; row < kCustomRow; ++row) {
    if (kBasicColors[row].value == colorValue) {
      m_color->setCurrentIndex(row);
      m_lastColorIndex = row;
      return;
    }
  }
  // Any other value, a high byte included, is kept in one custom row.
  const bool hasCustom = m_color->count() == kCustomRow + 2;
  if (!hasCustom) m_color->insertItem(kCustomRow, QStringLiteral("カスタム"));
  m_color->setItemIcon(kCustomRow, Swatch(colorValue));
  m_color->setItemData(kCustomRow, colorValue);
  m_color->setCurrentIndex(kCustomRow);
  m_lastColorIndex = kCustomRow;
}

std::uint8_t FontChooser::StyleBits() const {
  const int row = m_styleList->currentRow();
  std::uint8_t bits = row >= 0 ? kStyles[row].second : 0;
  if (m_underline->isChecked()) bits |= kFontUnderline;
  if (m_strikeout->isChecked()) bits |= kFontStrikeout;
  return bits;
}

void FontChooser::UpdateSample() {
  QFont sample(m_faceEdit->text().trimmed());
  bool ok = false;
  const int size = m_sizeEdit->text().toInt(&ok);
  // Very large sizes are clipped by the sample box anyway; keep the rendering cheap.
  sample.setPointSize(ok ? std::clamp(size, kMinSize, 200) : 12);
  const std::uint8_t bits = StyleBits();
  sample.setBold(bits & kFontBold);
  sample.setItalic(bits & kFontItalic);
  sample.setUnderline(bits & kFontUnderline);
  sample.setStrikeOut(bits & kFontStrikeout);
  m_sample->setFont(sample);
  QPalette palette = m_sample->palette();
  palette.setColor(QPalette::WindowText, PaintColor(m_color->currentData().toUInt()));
  m_sample->setPalette(palette);
}

}  // namespace zentaline::controller
