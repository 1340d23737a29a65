#include "station/list/list_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <optional>

namespace kestrova::station {
namespace {

class ListModel : public ::testing::Test {
 protected:
  ListModel() {
    model.SetLocale(QLocale(QStringLiteral("nl_NL")));
    QObject::connect(&model, &MeasurementListModel::rowAppended, [this](int row) { appendedRow = row; });
  }

  // Adds a measurement to the record; returns the row the list reported for it.
  int Append(double pressure = 1013.25, double temperature = 21.5) {
    appendedRow = -1;
    record.Add({QDateTime(QDate(2013, 3, 6), QTime(9, 5, 0)), pressure, temperature});
    return appendedRow;
  }
  QString Cell(int row, int column) const { return model.data(model.index(row, column)).toString(); }

  DayRecord record;
  MeasurementListModel model{record};
  int appendedRow = -1;
  // Checks every change the model announces against what it then reports.
  // (It re-reads the whole model at each change, so the bulk test drops it.)
  std::optional<QAbstractItemModelTester> tester{std::in_place, &model,
                                                 QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ListModel, NewListIsOneEmptyRowThatTheFirstMeasurementFills) {
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_TRUE(model.HoldsOnlyEmptyRow());
  for (int column = 0; column < kListColumnCount; ++column) EXPECT_TRUE(Cell(0, column).isEmpty());

  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  EXPECT_EQ(Append(1013.25, -3.5), 0);
  EXPECT_EQ(model.rowCount(), 1) << "the empty row is filled in place";
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(model.HoldsOnlyEmptyRow());
  const ListRow expected{QStringLiteral("1"), QStringLiteral("06-03-2013  9.05.00"), QStringLiteral("1013,3"),
                         QStringLiteral("-3,50")};
  EXPECT_EQ(model.Row(0), expected);

  EXPECT_EQ(Append(), 1);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(Cell(1, kColumnNr), QStringLiteral("2"));
}

TEST_F(ListModel, ClearingStartsTheNumberingAgain) {
  for (int i = 0; i < 3; ++i) Append();
  model.EraseList();
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_TRUE(model.HoldsOnlyEmptyRow());
  EXPECT_EQ(Append(), 0);
  EXPECT_EQ(Cell(0, kColumnNr), QStringLiteral("1"));
  EXPECT_EQ(Append(), 1);
  EXPECT_EQ(Cell(1, kColumnNr), QStringLiteral("2"));
}

TEST_F(ListModel, ClearListHidesTheRecordSoFarANewDayStartsAgain) {
  for (int i = 0; i < 3; ++i) Append(1000.0 + i);
  model.EraseList();
  EXPECT_EQ(record.Count(), 3) << "the record keeps the day";
  EXPECT_TRUE(model.HoldsOnlyEmptyRow());
  EXPECT_EQ(Append(1005.0), 0);
  EXPECT_EQ(model.Rows(), (ListRows{{QStringLiteral("1"), QStringLiteral("06-03-2013  9.05.00"),
                                     QStringLiteral("1005,0"), QStringLiteral("21,50")}}));

  record.Clear();  // a new day
  EXPECT_TRUE(model.HoldsOnlyEmptyRow());
  EXPECT_EQ(model.Rows(), EmptyListRows());
  EXPECT_EQ(Append(1006.0), 0);
  EXPECT_EQ(Cell(0, kColumnPressure), QStringLiteral("1006,0"));
  EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(ListModel, NumberFollowsThePlaceOverManyRows) {
  constexpr int kRows = 20000;  // more than a day at the 5-second interval
  tester.reset();
  for (int i = 0; i < kRows; ++i) ASSERT_EQ(Append(1000.0 + i * 0.01, 20.0), i);
  ASSERT_EQ(model.rowCount(), kRows);
  for (int row : {0, 1, 9999, 17279, kRows - 1}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cell(row, kColumnNr), QString::number(row + 1));
  }
  EXPECT_EQ(Cell(kRows - 1, kColumnPressure), QStringLiteral("1200,0"));
}

TEST_F(ListModel, SnapshotKeepsTheRowsOfItsMoment) {
  Append(1000.0);
  Append(1001.0);
  const ListRows snapshot = model.Rows();
  Append(1002.0);
  model.EraseList();
  Append(1003.0);
  ASSERT_EQ(snapshot.size(), 2);
  EXPECT_EQ(snapshot[0][kColumnPressure], QStringLiteral("1000,0"));
  EXPECT_EQ(snapshot[1][kColumnNr], QStringLiteral("2"));
  EXPECT_EQ(snapshot[1][kColumnPressure], QStringLiteral("1001,0"));
  EXPECT_EQ(model.Row(0)[kColumnPressure], QStringLiteral("1003,0"));
}

TEST_F(ListModel, HeadersAreSettableAndCellsAreNotEditable) {
  const QString english[] = {QStringLiteral("Nr."), QStringLiteral("Date/Time"), QStringLiteral("Pressure (hPa.)"),
                             QStringLiteral("Temperature (°C.)")};
  for (int column = 0; column < kListColumnCount; ++column) {
    EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), english[column]);
  }
  QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
  model.SetHeaderText(kColumnDateTime, QStringLiteral("Datum/Tijd"));
  EXPECT_EQ(model.headerData(kColumnDateTime, Qt::Horizontal).toString(), QStringLiteral("Datum/Tijd"));
  EXPECT_EQ(headers.count(), 1);

  Append();
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("x")));
}

}  // namespace
}  // namespace kestrova::station
