#include "station/status_line/status_line.h"

#include <QPainter>

namespace kestrova::station {
namespace {

// A label that, given less room than its text needs, ends the text in "..."
// instead of cutting it off; the whole text is its tool tip.
class PartLabel : public QLabel {
 public:
  explicit PartLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setMinimumWidth(fontMetrics().averageCharWidth() * 8);
  }
  QSize minimumSizeHint() const override { return {minimumWidth(), QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
  }
};

}  // namespace

StatusLine::StatusLine(StationStatus& status, QWidget* parent) : QStatusBar(parent), status_(status) {
  setObjectName(QStringLiteral("StatusLine"));
  setSizeGripEnabled(false);
  for (const StationStatus::Part& part : status_.Parts()) Show(part.name);
  connect(&status_, &StationStatus::changed, this, &StatusLine::Show);
}

void StatusLine::Show(const QString& name) {
  const StationStatus::Part* part = status_.Find(name);
  QLabel* label = labels_.value(name);
  if (!part) {
    if (label) label->hide();
    return;
  }
  if (!label) {
    label = new PartLabel(this);
    label->setObjectName("Status_" + name);
    // Widgets are added in the order their parts first came.
    addWidget(label);
    labels_.insert(name, label);
  }
  label->setText(status_.TextOf(name));
  label->setToolTip(label->text());
  QPalette colours = palette();
  if (part->problem) colours.setColor(QPalette::WindowText, QColor(192, 0, 0));
  label->setPalette(colours);
  label->show();
}

}  // namespace kestrova::station
