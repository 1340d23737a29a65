#include "station/list/list_model.h"

#include <algorithm>

#include "measurement/measurement_text.h"

namespace kestrova::station {

ListRows EmptyListRows() { return ListRows{ListRow{}}; }

MeasurementListModel::MeasurementListModel(const DayRecord& record, QObject* parent)
    : QAbstractTableModel(parent),
      record_(record),
      headers_{QStringLiteral("Nr."), QStringLiteral("Date/Time"), QStringLiteral("Pressure (hPa.)"),
               QStringLiteral("Temperature (°C.)")},
      locale_(QLocale::system()),
      shown_(record.Count()) {
  connect(&record, &DayRecord::added, this, &MeasurementListModel::Append);
  connect(&record, &DayRecord::cleared, this, &MeasurementListModel::RecordCleared);
}

void MeasurementListModel::SetHeaderText(int column, const QString& text) {
  if (column < 0 || column >= kListColumnCount || headers_[column] == text) return;
  headers_[column] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

bool MeasurementListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole)) return false;
  if (section < 0 || section >= kListColumnCount) return false;
  SetHeaderText(section, value.toString());
  return true;
}

QString MeasurementListModel::HeaderText(int column) const {
  return column >= 0 && column < kListColumnCount ? headers_[column] : QString();
}

void MeasurementListModel::SetLocale(const QLocale& locale) {
  locale_ = locale;
  if (ShownCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kListColumnCount - 1));
}

bool MeasurementListModel::HoldsOnlyEmptyRow() const { return ShownCount() == 0; }

QString MeasurementListModel::Cell(int row, int column) const {
  const Measurement m = record_.At(first_ + row);
  switch (column) {
    case kColumnNr: return QString::number(row + 1);
    case kColumnDateTime:
      return measurement::FormatDateTimeCell(m.time.date(), measurement::TimeText(m.time.time()), locale_);
    case kColumnPressure: return measurement::FormatPressureCell(m.pressure, locale_);
    default: return measurement::FormatTemperatureCell(m.temperature, locale_);
  }
}

ListRow MeasurementListModel::Row(int row) const {
  ListRow out;
  if (row < 0 || row >= ShownCount()) return out;
  for (int column = 0; column < kListColumnCount; ++column) out[column] = Cell(row, column);
  return out;
}

ListRows MeasurementListModel::Rows() const {
  const int count = ShownCount();
  if (count == 0) return EmptyListRows();
  ListRows rows;
  rows.reserve(count);
  // A day's rows share their date: its part of the cell is made once.
  QDate date;
  QString datePart;
  for (int row = 0; row < count; ++row) {
    const QDateTime& time = record_.TimeAt(first_ + row);
    if (datePart.isNull() || time.date() != date) {
      date = time.date();
      datePart = measurement::FormatDateTimeCell(date, QString(), locale_);
    }
    const int index = first_ + row;
    rows.append({QString::number(row + 1), datePart + measurement::TimeText(time.time()),
                 measurement::FormatPressureCell(record_.Pressures()[index], locale_),
                 measurement::FormatTemperatureCell(record_.Temperatures()[index], locale_)});
  }
  return rows;
}

void MeasurementListModel::Append() {
  const int count = record_.Count() - first_;
  if (count <= shown_) return;
  // The first measurement fills the empty row; later ones add rows.
  if (shown_ == 0) {
    shown_ = 1;
    emit dataChanged(index(0, 0), index(0, kListColumnCount - 1));
  }
  if (count > shown_) {
    beginInsertRows(QModelIndex(), shown_, count - 1);
    shown_ = count;
    endInsertRows();
  }
  emit rowAppended(count - 1);
}

void MeasurementListModel::EraseList() {
  beginResetModel();
  first_ = record_.Count();
  shown_ = 0;
  endResetModel();
}

void MeasurementListModel::RecordCleared() {
  beginResetModel();
  first_ = 0;
  shown_ = 0;
  endResetModel();
}

int MeasurementListModel::rowCount(const QModelIndex& parent) const {
  // An empty list shows one empty row.
  return parent.isValid() ? 0 : std::max(ShownCount(), 1);
}

int MeasurementListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kListColumnCount;
}

QVariant MeasurementListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.column() >= kListColumnCount) return {};
  return index.row() < ShownCount() ? Cell(index.row(), index.column()) : QString();
}

QVariant MeasurementListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kListColumnCount) {
    return headers_[section];
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags MeasurementListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace kestrova::station
