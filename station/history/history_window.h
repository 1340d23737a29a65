// The History window: the archive's measurements of a period (a day, a week,
// a month, a year, or all of them), moved back and on or picked by date. For
// pressure and temperature a graph with a band from the lowest to the
// highest value per bucket and the mean as a line (or every measurement,
// where the period holds few enough); a table of the period's statistics
// (lowest and highest with their times, mean, range, the largest fall and
// rise within 3 and within 24 hours); a table with a summary of each day.
//
// A view: the archive is read on threads of the window's own (the graphs and
// days on one, the statistics, which read every row, on another), and the
// window paints what comes back. Moving on drops the questions not yet
// asked; an answer about a period no longer shown is not used.
#pragma once

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRgb>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <memory>

#include "archive/archive_queries.h"
#include "archive/archive_store.h"
#include "platform/dialogs/window_seams.h"
#include "station/history/history_data.h"
#include "station/pictures/history_painter.h"

namespace kestrova::station::history {

// One graph of the window, painted by the history painter.
class HistoryGraphView : public QWidget {
  Q_OBJECT
 public:
  explicit HistoryGraphView(QWidget* parent = nullptr);
  // `read`: the series came from the archive (not the blank of a window
  // without a station).
  void Show(pictures::HistorySeries series, const QString& title, const QString& footer, QRgb color, bool read = true);
  const pictures::HistorySeries& Series() const { return series_; }
  const QString& Title() const { return title_; }
  // The month names and dates of the time axis follow it.
  const QLocale& AxisLocale() const { return locale_; }
  // The graph as a picture of the view's size.
  QImage Picture();

 signals:
  // The view was painted with a series from the archive (not the empty one
  // of a new window).
  void paintedData();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  pictures::HistoryPainter painter_;
  pictures::HistorySeries series_;
  QString title_;
  QLocale locale_;
  QRgb color_ = 0xFF000000;
  bool hasData_ = false;
};

class HistoryWindow : public QDialog {
  Q_OBJECT
 public:
  explicit HistoryWindow(QWidget* parent = nullptr, platform::WindowSeams seams = {});
  ~HistoryWindow() override;

  // The archive read, the station whose rows are shown (empty: not known
  // yet), and the graphs' colours.
  void SetArchive(archive::StoreFactory open, const QString& station);
  void SetColors(QRgb pressure, QRgb temperature);
  // Shows the period of `kind` that holds `date`.
  void ShowPeriod(HistoryPeriod kind, const QDate& date);
  HistoryPeriod Period() const;
  QDate Date() const;
  const PeriodSpan& Span() const { return loaded_.span; }
  // Reads the period shown again (new measurements).
  void Reload();
  // Questions to the archive still under way: any, or the graphs' (the
  // statistics read every row of the period and may come later).
  bool Loading() const;
  bool GraphsLoading() const { return graphsPending_; }
  void ApplyLanguage();

  void Button1Click();  // < Previous
  void Button2Click();  // Next >
  void Button3Click();  // Export...
  // The Export button: the period shown, for the export window.
  std::function<void(const QDate& first, const QDate& last)> ExportClicked = [](const QDate&, const QDate&) {};

 private:
  class StatisticsModel;
  class DaysModel;

  void Graphs(int generation, HistoryGraphs graphs);
  void Statistics(int generation, HistoryStatistics statistics);
  void ShowGraphs();
  void ShowStatus();

  platform::WindowSeams seams_;
  std::unique_ptr<archive::ArchiveQueries> graphQueries_;
  std::unique_ptr<archive::ArchiveQueries> statisticsQueries_;
  QString station_;
  QRgb pressureColor_ = 0xFFFF0000;
  QRgb temperatureColor_ = 0xFF0000FF;
  StatisticsModel* statisticsModel_;
  DaysModel* daysModel_;
  QSortFilterProxyModel* daysSorted_;
  HistoryGraphs loaded_;
  int generation_ = 0;  // counts the periods asked for
  bool graphsPending_ = false;
  bool statisticsPending_ = false;
  bool following_ = false;  // the controls are being set from code
  // The controls; each comment is the object name.
  QLabel* periodLabel_;                 // Label1
  QComboBox* periodCombo_;              // ComboBox1, the period
  QPushButton* previousButton_;         // Button1
  QDateEdit* dateEdit_;                 // DateEdit1
  QPushButton* nextButton_;             // Button2
  QLabel* periodPanel_;                 // PeriodPanel
  QPushButton* exportButton_;           // Button3
  HistoryGraphView* pressureGraph_;     // PressureGraph
  HistoryGraphView* temperatureGraph_;  // TemperatureGraph
  QTabWidget* pages_;                   // HistoryPages
  QTableView* statisticsGrid_;          // StatisticsGrid
  QTableView* daysGrid_;                // DaysGrid
  QLabel* statusPanel_;                 // StatusPanel
};

}  // namespace kestrova::station::history
