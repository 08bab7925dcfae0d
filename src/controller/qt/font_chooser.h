#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>

#include "caption_font.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace zentaline::controller {

// The colour a settings value paints with: its low 24 bits, red in the low byte.
QColor PaintColor(std::uint32_t colorValue);
// The settings value of a chosen colour (high byte 0).
std::uint32_t ColorValueOf(const QColor& color);

// The font chooser: face, style, size, underline, strikeout and colour (the sixteen basic
// colours or any other through the colour chooser), with a sample that follows every
// change. It opens on the font it is given; Chosen() is the font as the controls show it.
// What the user did not change comes back exactly as given (face bytes, colour high byte).
class FontChooser : public QDialog {
  Q_OBJECT

 public:
  explicit FontChooser(const FontSpec& font, QWidget* parent = nullptr);

  FontSpec Chosen() const;

  // Refuses a face that is not in the list or a changed size outside 1 to 1638 with a
  // message and stays open.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The list's spelling of the face in the edit (matched in any case); empty when unlisted.
  QString ListedFace() const;
  // The list's item of `face` under either of its names (any case); null when unlisted.
  QListWidgetItem* FaceItem(const QString& face) const;
  void SelectFace(const QString& face);
  void SelectSize(const QString& size);
  void ColorActivated(int index);
  void SetCustomColor(std::uint32_t colorValue);
  std::uint8_t StyleBits() const;
  void UpdateSample();

  FontSpec m_given;
  QLineEdit* m_faceEdit;
  QListWidget* m_faceList;
  QLineEdit* m_styleEdit;
  QListWidget* m_styleList;
  QLineEdit* m_sizeEdit;
  QListWidget* m_sizeList;
  QCheckBox* m_strikeout;
  QCheckBox* m_underline;
  QComboBox* m_color;
  QLabel* m_sample;
  int m_lastColorIndex = 0;
};

}  // namespace zentaline::controller
