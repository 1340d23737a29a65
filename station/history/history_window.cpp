#include "station/history/history_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>

#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "platform/widgets/window_parts.h"

namespace kestrova::station::history {

namespace {

using language::TextId;
using language::Tr;
using platform::widgets::Named;

constexpr char16_t kWindowName[] = u"HistoryWindow";
// Each quantity with the decimals the day's list shows it with, means
// included, and no thousands separator ("1009.5", as on the instruments).
constexpr int kPressureDecimals = 1;
constexpr int kTemperatureDecimals = 2;
constexpr QSize kGraphMinimum{600, 260};

QLocale Numbers() {
  QLocale locale = QLocale::system();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

QString Number(double value, int decimals) { return Numbers().toString(value, 'f', decimals); }
QString Count(qint64 count) { return Numbers().toString(count); }

// The role the days' table sorts by: the date or the number itself.
constexpr int kSortRole = Qt::UserRole;

// A moment as the user reads it: the clock time, after the date unless the
// period is one day; on a day whose clock was changed, with its offset, since
// the doubled hour shows the same times twice.
QString TimeText(const QDateTime& t, bool withDate) {
  const QLocale locale = QLocale::system();
  QString text = locale.toString(t.time(), QStringLiteral("HH:mm"));
  if (withDate) text = locale.toString(t.date(), QLocale::ShortFormat) + u' ' + text;
  const QDate day = t.date();
  if (day.startOfDay().offsetFromUtc() != day.endOfDay().offsetFromUtc())
    text += QStringLiteral(" (UTC%1%2)")
                .arg(t.offsetFromUtc() < 0 ? QStringLiteral("-") : QStringLiteral("+"),
                     QTime(0, 0).addSecs(std::abs(t.offsetFromUtc())).toString(QStringLiteral("hh:mm")));
  return text;
}

QString ChangeText(const std::optional<archive::Change>& c, int decimals, bool withDate) {
  if (!c) return QStringLiteral("-");
  return Tr(TextId::HistoryWindow_ChangeBetween)
      .arg(Number(c->amount, decimals), TimeText(c->from, withDate), TimeText(c->to, withDate));
}

}  // namespace

// ---- the tables ---------------------------------------------------------------

class HistoryWindow::StatisticsModel : public QAbstractTableModel {
 public:
  enum Row { Count, Lowest, Highest, Mean, Range, Fall3h, Rise3h, Fall24h, Rise24h, RowCount };

  using QAbstractTableModel::QAbstractTableModel;

  // `withDates`: the period is longer than a day.
  void Show(std::optional<archive::PeriodStatistics> statistics, bool computing, bool withDates = true) {
    beginResetModel();
    statistics_ = std::move(statistics);
    computing_ = computing;
    withDates_ = withDates;
    endResetModel();
  }
  void Retranslate() { emit headerDataChanged(Qt::Vertical, 0, RowCount - 1); }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : RowCount; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    if (computing_) return Tr(TextId::HistoryWindow_Computing);
    if (!statistics_) return {};
    const archive::PeriodStatistics& s = *statistics_;
    if (index.row() == Count) return index.column() == 0 ? history::Count(s.count) : QString();
    if (s.count == 0) return QStringLiteral("-");
    const bool pressure = index.column() == 0;
    const archive::ValueStatistics& v = pressure ? s.pressure : s.temperature;
    const int d = pressure ? kPressureDecimals : kTemperatureDecimals;
    switch (index.row()) {
      case Lowest:
        return Tr(TextId::HistoryWindow_ValueAt).arg(Number(v.spread.min, d), TimeText(v.spread.minAt, withDates_));
      case Highest:
        return Tr(TextId::HistoryWindow_ValueAt).arg(Number(v.spread.max, d), TimeText(v.spread.maxAt, withDates_));
      case Mean: return Number(v.spread.mean, d);
      case Range: return Number(v.range, d);
      case Fall3h: return ChangeText(v.largestFall3h, d, withDates_);
      case Rise3h: return ChangeText(v.largestRise3h, d, withDates_);
      case Fall24h: return ChangeText(v.largestFall24h, d, withDates_);
      case Rise24h: return ChangeText(v.largestRise24h, d, withDates_);
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return headers_.value(section);
    static constexpr TextId kRows[] = {
        TextId::HistoryWindow_CountRow,  TextId::HistoryWindow_LowestRow,  TextId::HistoryWindow_HighestRow,
        TextId::HistoryWindow_MeanRow,   TextId::HistoryWindow_RangeRow,   TextId::HistoryWindow_Fall3hRow,
        TextId::HistoryWindow_Rise3hRow, TextId::HistoryWindow_Fall24hRow, TextId::HistoryWindow_Rise24hRow};
    return section >= 0 && section < RowCount ? Tr(kRows[section]) : QVariant();
  }

  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override {
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section > 1) return false;
    headers_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
  }

 private:
  std::optional<archive::PeriodStatistics> statistics_;
  bool computing_ = false;
  bool withDates_ = true;
  QMap<int, QString> headers_;
};

class HistoryWindow::DaysModel : public QAbstractTableModel {
 public:
  static constexpr int kColumns = 8;
  using QAbstractTableModel::QAbstractTableModel;

  void Show(std::vector<archive::DaySummary> days) {
    beginResetModel();
    days_ = std::move(days);
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(days_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }

  // The day of a row of this model.
  QDate DateAt(int row) const { return row >= 0 && row < rowCount() ? days_[static_cast<size_t>(row)].date : QDate(); }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::TextAlignmentRole)
      return int((index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (!index.isValid()) return {};
    const archive::DaySummary& d = days_[static_cast<size_t>(index.row())];
    if (role == kSortRole) {
      switch (index.column()) {
        case 0: return d.date;
        case 1: return d.count;
        case 2: return d.pressure.min;
        case 3: return d.pressure.mean;
        case 4: return d.pressure.max;
        case 5: return d.temperature.min;
        case 6: return d.temperature.mean;
        case 7: return d.temperature.max;
        default: return {};
      }
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
      case 0: return QLocale::system().toString(d.date, QLocale::ShortFormat);
      case 1: return history::Count(d.count);
      case 2: return Number(d.pressure.min, kPressureDecimals);
      case 3: return Number(d.pressure.mean, kPressureDecimals);
      case 4: return Number(d.pressure.max, kPressureDecimals);
      case 5: return Number(d.temperature.min, kTemperatureDecimals);
      case 6: return Number(d.temperature.mean, kTemperatureDecimals);
      case 7: return Number(d.temperature.max, kTemperatureDecimals);
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return headers_.value(section);
  }

  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override {
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section >= kColumns) return false;
    headers_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
  }

 private:
  std::vector<archive::DaySummary> days_;
  QMap<int, QString> headers_;
};

// ---- a graph ------------------------------------------------------------------

HistoryGraphView::HistoryGraphView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(kGraphMinimum);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void HistoryGraphView::Show(pictures::HistorySeries series, const QString& title, const QString& footer, QRgb color,
                            bool read) {
  series_ = std::move(series);
  title_ = title;
  color_ = color;
  hasData_ = read;
  painter_.SetTitle(title);
  painter_.SetFooter(footer);
  locale_ = language::LanguageLocale();
  painter_.SetLocale(locale_);
  update();
}

QImage HistoryGraphView::Picture() { return painter_.Render(size(), series_, color_); }

void HistoryGraphView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.Paint(p, size(), series_, color_, devicePixelRatioF());
  p.end();
  if (hasData_) emit paintedData();
}

// ---- the window ---------------------------------------------------------------

HistoryWindow::HistoryWindow(QWidget* parent, platform::WindowSeams seams) : QDialog(parent), seams_(std::move(seams)) {
  setObjectName(QString::fromUtf16(kWindowName));
  setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
  setSizeGripEnabled(true);

  periodLabel_ = Named(new QLabel(this), "Label1");
  periodCombo_ = Named(new QComboBox(this), "ComboBox1");
  periodCombo_->addItems(language::BuiltInItemTexts(kWindowName, u"ComboBox1"));
  previousButton_ = Named(new QPushButton(this), "Button1");
  dateEdit_ = Named(new QDateEdit(this), "DateEdit1");
  dateEdit_->setCalendarPopup(true);
  dateEdit_->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
  nextButton_ = Named(new QPushButton(this), "Button2");
  periodPanel_ = Named(new QLabel(this), "PeriodPanel");
  // The period's words never widen the window: it keeps the width it has
  // from one period to the next.
  periodPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  periodPanel_->setMinimumWidth(0);
  QFont bold = periodPanel_->font();
  bold.setBold(true);
  periodPanel_->setFont(bold);
  exportButton_ = Named(new QPushButton(this), "Button3");
  pressureGraph_ = Named(new HistoryGraphView(this), "PressureGraph");
  temperatureGraph_ = Named(new HistoryGraphView(this), "TemperatureGraph");
  pages_ = Named(new QTabWidget(this), "HistoryPages");
  auto* statisticsPage = Named(new QWidget, "StatisticsPage");
  auto* daysPage = Named(new QWidget, "DaysPage");
  statisticsGrid_ = Named(new QTableView(statisticsPage), "StatisticsGrid");
  daysGrid_ = Named(new QTableView(daysPage), "DaysGrid");
  statisticsModel_ = new StatisticsModel(this);
  daysModel_ = new DaysModel(this);
  statisticsGrid_->setModel(statisticsModel_);
  // The days sort by any column, the newest first until the user picks.
  daysSorted_ = new QSortFilterProxyModel(this);
  daysSorted_->setSourceModel(daysModel_);
  daysSorted_->setSortRole(kSortRole);
  daysGrid_->setModel(daysSorted_);
  daysGrid_->setSortingEnabled(true);
  daysGrid_->sortByColumn(0, Qt::DescendingOrder);
  for (QTableView* grid : {statisticsGrid_, daysGrid_}) {
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setWordWrap(false);
  }
  // A cell too long for its column goes on over a second line rather than
  // ending in "...".
  statisticsGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  statisticsGrid_->setWordWrap(true);
  statisticsGrid_->setTextElideMode(Qt::ElideNone);
  statisticsGrid_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  daysGrid_->verticalHeader()->hide();
  daysGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  daysGrid_->setTextElideMode(Qt::ElideNone);
  // A day opens in the window: double click, or Enter on its row.
  connect(daysGrid_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
    const QDate day = daysModel_->DateAt(daysSorted_->mapToSource(index).row());
    if (day.isValid()) ShowPeriod(HistoryPeriod::Day, day);
  });
  for (auto [page, grid] : {std::pair<QWidget*, QTableView*>{statisticsPage, statisticsGrid_}, {daysPage, daysGrid_}}) {
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(grid);
  }
  pages_->addTab(statisticsPage, QString());
  pages_->addTab(daysPage, QString());
  pages_->setMinimumHeight(230);
  statusPanel_ = Named(new QLabel(this), "StatusPanel");
  statusPanel_->setTextFormat(Qt::PlainText);

  auto* bar = new QHBoxLayout;
  bar->addWidget(periodLabel_);
  bar->addWidget(periodCombo_);
  bar->addSpacing(12);
  bar->addWidget(previousButton_);
  bar->addWidget(dateEdit_);
  bar->addWidget(nextButton_);
  bar->addSpacing(12);
  bar->addWidget(periodPanel_, 1);
  bar->addWidget(exportButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(pressureGraph_, 1);
  layout->addWidget(temperatureGraph_, 1);
  layout->addWidget(pages_);
  layout->addWidget(statusPanel_);

  language::ApplyBuiltInWindowTexts(this, kWindowName);
  following_ = true;
  dateEdit_->setDate(seams_.Today());
  following_ = false;
  connect(periodCombo_, &QComboBox::currentIndexChanged, this, [this] {
    if (!following_) Reload();
  });
  connect(dateEdit_, &QDateEdit::dateChanged, this, [this] {
    if (!following_) Reload();
  });
  // Enter opens a day of the table; it presses no button of the window.
  for (QPushButton* button : {previousButton_, nextButton_, exportButton_}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  connect(previousButton_, &QPushButton::clicked, this, &HistoryWindow::Button1Click);
  connect(nextButton_, &QPushButton::clicked, this, &HistoryWindow::Button2Click);
  connect(exportButton_, &QPushButton::clicked, this, &HistoryWindow::Button3Click);
  loaded_.span = SpanOf(Period(), Date());
  ShowStatus();
}

HistoryWindow::~HistoryWindow() {
  // The threads end before the window does: their answers come to it.
  graphQueries_.reset();
  statisticsQueries_.reset();
}

void HistoryWindow::SetArchive(archive::StoreFactory open, const QString& station) {
  station_ = open ? station : QString();
  if (!open) return;
  for (auto* queries : {&graphQueries_, &statisticsQueries_}) {
    if (*queries) {
      (*queries)->Reopen(open);
    } else {
      *queries = std::make_unique<archive::ArchiveQueries>(open);
    }
  }
}

void HistoryWindow::SetColors(QRgb pressure, QRgb temperature) {
  pressureColor_ = pressure;
  temperatureColor_ = temperature;
}

HistoryPeriod HistoryWindow::Period() const {
  return static_cast<HistoryPeriod>(std::clamp(periodCombo_->currentIndex(), 0, int(HistoryPeriod::All)));
}

QDate HistoryWindow::Date() const { return dateEdit_->date(); }

void HistoryWindow::ShowPeriod(HistoryPeriod kind, const QDate& date) {
  following_ = true;
  periodCombo_->setCurrentIndex(static_cast<int>(kind));
  dateEdit_->setDate(date);
  following_ = false;
  Reload();
}

bool HistoryWindow::Loading() const { return graphsPending_ || statisticsPending_; }

void HistoryWindow::Reload() {
  const HistoryPeriod kind = Period();
  const QDate date = Date();
  const bool all = kind == HistoryPeriod::All;
  previousButton_->setEnabled(!all);
  nextButton_->setEnabled(!all);
  dateEdit_->setEnabled(!all);
  ++generation_;
  loaded_ = {};
  loaded_.kind = kind;
  loaded_.span = SpanOf(kind, date);
  if (station_.isEmpty() || !graphQueries_) {
    graphsPending_ = statisticsPending_ = false;
    ShowGraphs();
    daysModel_->Show({});
    statisticsModel_->Show(std::nullopt, false);
    ShowStatus();
    return;
  }
  // Questions about the period shown before are no longer wanted.
  graphQueries_->DropWaiting();
  statisticsQueries_->DropWaiting();
  graphsPending_ = true;
  statisticsPending_ = true;
  statisticsModel_->Show(std::nullopt, true);
  ShowStatus();
  const int generation = generation_;
  graphQueries_->Run<HistoryGraphs>(
      this, [station = station_, kind, date](archive::ArchiveReader& r) { return LoadGraphs(r, station, kind, date); },
      [this, generation](HistoryGraphs g) { Graphs(generation, std::move(g)); });
  // The statistics read every row; for "All" they wait for the first and
  // last day.
  if (!all) {
    statisticsQueries_->Run<HistoryStatistics>(
        this,
        [station = station_, span = loaded_.span](archive::ArchiveReader& r) {
          return LoadStatistics(r, station, span);
        },
        [this, generation](HistoryStatistics s) { Statistics(generation, std::move(s)); });
  }
}

void HistoryWindow::Graphs(int generation, HistoryGraphs graphs) {
  if (generation != generation_) return;
  loaded_ = std::move(graphs);
  graphsPending_ = false;
  ShowGraphs();
  daysModel_->Show(loaded_.days);
  if (loaded_.kind == HistoryPeriod::All) {
    if (loaded_.empty || !loaded_.error.isEmpty()) {
      Statistics(generation, {archive::PeriodStatistics{}, {}});
    } else {
      statisticsQueries_->Run<HistoryStatistics>(
          this,
          [station = station_, span = loaded_.span](archive::ArchiveReader& r) {
            return LoadStatistics(r, station, span);
          },
          [this, generation](HistoryStatistics s) { Statistics(generation, std::move(s)); });
    }
  }
  ShowStatus();
}

void HistoryWindow::Statistics(int generation, HistoryStatistics statistics) {
  if (generation != generation_) return;
  statisticsPending_ = false;
  if (!statistics.error.isEmpty() && loaded_.error.isEmpty()) loaded_.error = statistics.error;
  statisticsModel_->Show(std::move(statistics.statistics), false, loaded_.span.first != loaded_.span.last);
  ShowStatus();
}

void HistoryWindow::ShowGraphs() {
  const bool all = loaded_.kind == HistoryPeriod::All;
  const QString period = PeriodText(loaded_.kind, loaded_.span, all && loaded_.empty);
  periodPanel_->setText(period);
  const bool bands = loaded_.raw.empty() && !loaded_.buckets.empty();
  const QString footer = bands ? Tr(TextId::HistoryWindow_BandFooter).arg(period) : period;
  const bool read = !station_.isEmpty();
  pressureGraph_->Show(SeriesOf(loaded_, HistoryQuantity::Pressure), Tr(TextId::HistoryWindow_PressureTitle), footer,
                       pressureColor_, read);
  temperatureGraph_->Show(SeriesOf(loaded_, HistoryQuantity::Temperature), Tr(TextId::HistoryWindow_TemperatureTitle),
                          footer, temperatureColor_, read);
}

void HistoryWindow::ShowStatus() {
  QString text;
  if (station_.isEmpty()) {
    text = Tr(TextId::HistoryWindow_NoStationStatus);
  } else if (!loaded_.error.isEmpty()) {
    text = Tr(TextId::HistoryWindow_FailedStatus).arg(loaded_.error);
  } else if (graphsPending_) {
    text = Tr(TextId::HistoryWindow_LoadingStatus);
  } else if (loaded_.empty) {
    text = Tr(TextId::HistoryWindow_EmptyStatus).arg(station_);
  } else {
    text = Tr(TextId::HistoryWindow_CountStatus).arg(history::Count(loaded_.rows), station_);
  }
  statusPanel_->setText(text);
}

void HistoryWindow::ApplyLanguage() {
  following_ = true;
  if (const auto language = language::KnownLanguage(language::CurrentLanguage()))
    language::ApplyWindowTexts(this, kWindowName, *language);
  following_ = false;
  statisticsModel_->Retranslate();
  if (!Loading()) ShowGraphs();
  ShowStatus();
}

void HistoryWindow::Button1Click() {
  if (Period() != HistoryPeriod::All) dateEdit_->setDate(Step(Period(), Date(), -1));
}

void HistoryWindow::Button2Click() {
  if (Period() != HistoryPeriod::All) dateEdit_->setDate(Step(Period(), Date(), +1));
}

void HistoryWindow::Button3Click() { ExportClicked(loaded_.span.first, loaded_.span.last); }

}  // namespace kestrova::station::history
