// A colour picker: a button showing the colour with a drop-down palette and an
// "&Other colors..." entry that asks for any colour.
#pragma once

#include <QColor>
#include <QToolButton>
#include <functional>

namespace kestrova::platform::widgets {

class ColorPickCombo : public QToolButton {
  Q_OBJECT
 public:
  explicit ColorPickCombo(QWidget* parent = nullptr);

  QColor selectedColor() const { return color_; }
  // Emits changed() when the colour differs from the current one.
  void setSelectedColor(const QColor& color);

  void setOtherColorsText(const QString& text);
  // Asks the user for a free colour; returns an invalid colour on cancel.
  using Chooser = std::function<QColor(const QColor& current)>;
  void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

  // The palette offered in the drop-down.
  static const QList<QColor>& Palette();

 signals:
  void changed(const QColor& color);

 private:
  void RebuildMenu();
  void UpdateIcon();
  QColor color_;
  QString otherText_;
  Chooser chooser_;
};

}  // namespace kestrova::platform::widgets
