// The day's measurement list: the rows behind StringGrid1.
//
// All cells are text. A new or cleared list holds one empty data row (its "Nr."
// cell is empty); the first appended measurement fills that row, every later
// one adds a row at the bottom. A row's number is its place in the list,
// counted from 1.
#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

#include <array>

namespace kestrova::station {

enum ListColumn { kColumnNr = 0, kColumnDateTime = 1, kColumnPressure = 2, kColumnTemperature = 3 };
inline constexpr int kListColumnCount = 4;

// One data row: "Nr.", "Date/Time", pressure, temperature.
using ListRow = std::array<QString, kListColumnCount>;
// Implicitly shared: a copy is a snapshot that later appends leave alone.
using ListRows = QList<ListRow>;

// The rows of a new or cleared list: one empty row.
ListRows EmptyListRows();

class MeasurementListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit MeasurementListModel(QObject* parent = nullptr);

  // Column headers; "Nr.", "Date/Time", "Pressure (hPa.)", "Temperature (°C.)"
  // until set otherwise (the language sets columns 1 to 3).
  void SetHeaderText(int column, const QString& text);
  QString HeaderText(int column) const;

  // Locale of the date and number cells; QLocale::system() unless set.
  void SetLocale(const QLocale& locale);
  QLocale Locale() const { return locale_; }

  // Fills the empty first row, or adds a row at the bottom, with the next
  // number, `date` in the short date format and `timeText`, and the two
  // values. Returns the model row that was written (its number minus 1), for
  // the view to select and scroll to.
  int AppendListRow(const QString& timeText, double pressure, double temperature, const QDate& date);

  // Back to one empty row; numbering starts again at 1.
  void EraseList();

  // The rows as they stand now. Cheap: shares the storage until the next change.
  ListRows Rows() const { return rows_; }
  const ListRow& Row(int row) const { return rows_.at(row); }
  // True when the list is new or cleared (one row, its "Nr." empty).
  bool HoldsOnlyEmptyRow() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // The column headers can be set like any model's (the language does).
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  ListRows rows_;
  std::array<QString, kListColumnCount> headers_;
  QLocale locale_;
};

}  // namespace kestrova::station
