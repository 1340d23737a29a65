#include "station/status_line/status_line.h"

#include <QBoxLayout>
#include <QPainter>
#include <algorithm>

namespace kestrova::station {
namespace {

using language::Language;

// A label that, given less room than its text needs, ends the text in "..."
// instead of cutting it off; the whole text is its tool tip.
class PartLabel : public QLabel {
 public:
  explicit PartLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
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
  // Two rows of a line's height each, whatever they show.
  auto* rows = new QWidget(this);
  auto* layout = new QVBoxLayout(rows);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (QHBoxLayout*& row : rows_) {
    auto* holder = new QWidget(rows);
    holder->setFixedHeight(fontMetrics().height() + 4);
    row = new QHBoxLayout(holder);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(12);
    row->addStretch(1);
    layout->addWidget(holder);
  }
  addWidget(rows, 1);
  for (const StationStatus::Part& part : status_.Parts()) Show(part.name);
  connect(&status_, &StationStatus::changed, this, &StatusLine::Show);
}

void StatusLine::Show(const QString& name) {
  const StationStatus::Part* part = status_.Find(name);
  QLabel* label = labels_.value(name);
  if (!label) {
    if (!part) return;
    // The station's own state above, what it sends below; in the order of
    // the parts, before the row's stretch.
    QHBoxLayout* row = rows_[part->whole ? 0 : 1];
    label = new PartLabel(row->parentWidget());
    label->setObjectName("Status_" + name);
    row->insertWidget(row->count() - 1, label);
    labels_.insert(name, label);
  }
  const QString text = status_.TextOf(name);
  if (!part || text.isEmpty()) {
    label->hide();
    return;
  }
  label->setText(text);
  const Language language = language::LanguageOf(language::CurrentLanguage());
  label->setToolTip(part->detail ? text + "\n" + part->detail(language) : text);
  // Room for the text, and no more: a part kept whole gets it all, the
  // others give up what the line lacks.
  const int want = label->fontMetrics().horizontalAdvance(text) + 4;
  label->setMinimumWidth(part->whole ? want : std::min(want, label->fontMetrics().averageCharWidth() * 8));
  label->setMaximumWidth(want);
  QPalette colours = palette();
  if (part->problem) colours.setColor(QPalette::WindowText, QColor(192, 0, 0));
  label->setPalette(colours);
  label->show();
}

}  // namespace kestrova::station
