// The day's measurement list: the rows behind StringGrid1, a view of the day
// record. It keeps no measurements of its own: each cell is formatted from
// the record's values when it is asked for.
//
// The list shows the record's measurements from a start index on. "Clear
// List" (EraseList) moves the start to the end of the record, so the list
// empties while the record, and the graphs that follow it, keep the day; a
// new day (the record cleared) starts the list at 0 again.
//
// All cells are text. A new or cleared list holds one empty data row (its "Nr."
// cell is empty); the first measurement added fills that row, every later one
// adds a row at the bottom. A row's number is its place in the list, counted
// from 1.
#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <array>

#include "formats/list/list_format.h"
#include "station/cycle/day_record.h"

namespace kestrova::station {

using formats::kColumnDateTime;
using formats::kColumnNr;
using formats::kColumnPressure;
using formats::kColumnTemperature;
using formats::kListColumnCount;
using formats::ListColumn;

// One data row: "Nr.", "Date/Time", pressure, temperature.
using ListRow = std::array<QString, kListColumnCount>;
// Rows as texts, for the files; a copy made once, which later measurements
// leave alone.
using ListRows = QList<ListRow>;

// The rows of a new or cleared list: one empty row.
ListRows EmptyListRows();

class MeasurementListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Follows `record` (added(), cleared()), which must outlive the model.
  explicit MeasurementListModel(const DayRecord& record, QObject* parent = nullptr);

  // Column headers; "Nr.", "Date/Time", "Pressure (hPa.)", "Temperature (°C.)"
  // until set otherwise (the language sets columns 1 to 3).
  void SetHeaderText(int column, const QString& text);
  QString HeaderText(int column) const;

  // Locale of the date and number cells; QLocale::system() unless set.
  void SetLocale(const QLocale& locale);
  QLocale Locale() const { return locale_; }

  // "Clear List": back to one empty row, numbering starts again at 1; the
  // record's measurements so far are no longer shown.
  void EraseList();

  // The rows as they stand now, formatted (one empty row for an empty list).
  ListRows Rows() const;
  // One row: "Nr.", the locale's short date, two blanks and the time text,
  // the pressure and the temperature.
  ListRow Row(int row) const;
  // True when the list is new or cleared (one row, its "Nr." empty).
  bool HoldsOnlyEmptyRow() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // The column headers can be set like any model's (the language does).
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // A measurement was added to the list at model row `row` (its number minus
  // 1), for the view to select and scroll to.
  void rowAppended(int row);

 private:
  void Append();
  void RecordCleared();
  int ShownCount() const { return shown_; }
  // The text of one cell of a shown measurement.
  QString Cell(int row, int column) const;

  const DayRecord& record_;
  int first_ = 0;
  std::array<QString, kListColumnCount> headers_;
  QLocale locale_;
  // Measurements shown, from record index first_ on. The model's own count:
  // the record has grown already when added() arrives, and the views must
  // learn of the new row between beginInsertRows and endInsertRows.
  int shown_ = 0;
};

}  // namespace kestrova::station
