#include "platform/widgets/color_pick_combo.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QWidgetAction>

namespace kestrova::platform::widgets {

const QList<QColor>& ColorPickCombo::Palette() {
  static const QList<QColor> colors = {
      Qt::black,
      Qt::darkGray,
      Qt::gray,
      Qt::lightGray,
      Qt::white,
      QColor(128, 0, 0),
      Qt::red,
      QColor(255, 128, 0),
      Qt::yellow,
      QColor(128, 128, 0),
      Qt::darkGreen,
      Qt::green,
      Qt::darkCyan,
      Qt::cyan,
      Qt::darkBlue,
      Qt::blue,
      QColor(128, 0, 128),
      Qt::magenta,
      QColor(160, 82, 45),
      QColor(255, 192, 203),
  };
  return colors;
}

ColorPickCombo::ColorPickCombo(QWidget* parent)
    : QToolButton(parent), color_(Qt::red), otherText_(QStringLiteral("&Other colors...")) {
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setIconSize(QSize(80, 12));
  chooser_ = [this](const QColor& current) { return QColorDialog::getColor(current, this); };
  RebuildMenu();
  UpdateIcon();
}

void ColorPickCombo::setSelectedColor(const QColor& color) {
  if (!color.isValid() || color == color_) return;
  color_ = color;
  UpdateIcon();
  emit changed(color_);
}

void ColorPickCombo::setOtherColorsText(const QString& text) {
  otherText_ = text;
  RebuildMenu();
}

void ColorPickCombo::RebuildMenu() {
  auto* menu = new QMenu(this);
  auto* grid = new QWidget(menu);
  auto* layout = new QGridLayout(grid);
  layout->setSpacing(2);
  layout->setContentsMargins(4, 4, 4, 4);
  const auto& colors = Palette();
  for (int i = 0; i < colors.size(); ++i) {
    auto* swatch = new QPushButton(grid);
    swatch->setFixedSize(18, 18);
    swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(colors[i].name()));
    swatch->setToolTip(colors[i].name());
    connect(swatch, &QPushButton::clicked, this, [this, menu, c = colors[i]] {
      menu->close();
      setSelectedColor(c);
    });
    layout->addWidget(swatch, i / 5, i % 5);
  }
  auto* action = new QWidgetAction(menu);
  action->setDefaultWidget(grid);
  menu->addAction(action);
  menu->addSeparator();
  menu->addAction(otherText_, this, [this] {
    if (!chooser_) return;
    const QColor picked = chooser_(color_);
    if (picked.isValid()) setSelectedColor(picked);
  });
  if (auto* old = this->menu()) old->deleteLater();
  setMenu(menu);
}

void ColorPickCombo::UpdateIcon() {
  QPixmap pm(iconSize());
  pm.fill(color_);
  QPainter p(&pm);
  p.setPen(Qt::darkGray);
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  setIcon(QIcon(pm));
}

}  // namespace kestrova::platform::widgets
