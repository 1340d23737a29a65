#include "list_model.h"

#include "list_cells.h"

namespace kestrova::station {

ListRows EmptyListRows() {
  return ListRows{ListRow{}};
}

MeasurementListModel::MeasurementListModel(QObject* parent)
    : QAbstractTableModel(parent),
      rows_(EmptyListRows()),
      headers_{QStringLiteral("Nr."), QStringLiteral("Date/Time"), QStringLiteral("Pressure (hPa.)"),
               QStringLiteral("Temperature (°C.)")},
      locale_(QLocale::system()) {}

void MeasurementListModel::SetHeaderText(int column, const QString& text) {
  if (column < 0 || column >= kListColumnCount || headers_[column] == text) return;
  headers_[column] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

bool MeasurementListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                         int role) {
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
}

bool MeasurementListModel::HoldsOnlyEmptyRow() const {
  return rows_.size() == 1 && rows_.front()[kColumnNr].isEmpty();
}

int MeasurementListModel::AppendListRow(const QString& timeText, double pressure, double temperature,
                                        const QDate& date) {
  ListRow row{QString(), FormatDateTimeCell(date, timeText, locale_), FormatPressureCell(pressure, locale_),
              FormatTemperatureCell(temperature, locale_)};
  // Only the first row can be the empty one; any other row was appended and
  // therefore carries its number.
  if (rows_.front()[kColumnNr].isEmpty()) {
    row[kColumnNr] = QString::number(1);
    rows_.front() = std::move(row);
    emit dataChanged(index(0, 0), index(0, kListColumnCount - 1));
    return 0;
  }
  const int at = static_cast<int>(rows_.size());
  row[kColumnNr] = QString::number(at + 1);
  beginInsertRows(QModelIndex(), at, at);
  rows_.append(std::move(row));
  endInsertRows();
  return at;
}

void MeasurementListModel::EraseList() {
  beginResetModel();
  rows_ = EmptyListRows();
  endResetModel();
}

int MeasurementListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MeasurementListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kListColumnCount;
}

QVariant MeasurementListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size() || index.column() >= kListColumnCount) return {};
  if (role == Qt::DisplayRole) return rows_.at(index.row())[index.column()];
  return {};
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
