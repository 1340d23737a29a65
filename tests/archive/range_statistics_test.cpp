// Statistics of any range from the summaries against the scan of the rows,
// over a table of ranges, with the rows written as a station measures them,
// at once, and out of order as imports and recovered journals bring them;
// and an archive of the earlier version brought up to date at its first
// open, interrupted and resumed.
//
// Runs with TZ=Europe/Amsterdam.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>

#include "archive/archive_reader.h"
#include "archive/store_sql.h"
#include "archive_support.h"
#include "range_cases.h"

namespace kestrova::archive {
namespace {

using testing::ArchiveFile;

std::vector<StationRow> Stored(const std::vector<measurement::Measurement>& rows) {
  std::vector<StationRow> out;
  for (const auto& m : rows) out.push_back({"s", *ToStoredRow(m)});
  return out;
}

enum class Order { AtOnce, AsMeasured, OutOfOrder };

// Writes the rows in batches in the given order; another station's rows
// between them.
void Write(ArchiveStore& store, std::vector<StationRow> rows, Order order) {
  std::vector<std::vector<StationRow>> batches;
  if (order == Order::AtOnce) {
    batches.push_back(rows);
  } else if (order == Order::AsMeasured) {
    // One at a time in October, as the station hands them over; in batches
    // (a writer that fell behind) before.
    for (size_t i = 0; i < rows.size();) {
      const bool single = rows[i].row.second > QDateTime(QDate(2024, 10, 1), QTime(0, 0)).toSecsSinceEpoch();
      const size_t n = single ? 1 : std::min<size_t>(97, rows.size() - i);
      batches.emplace_back(rows.begin() + i, rows.begin() + i + n);
      i += n;
    }
  } else {
    // Days of files in any order, then a few rows a journal still held.
    std::mt19937 random(3);
    std::vector<StationRow> late, early;
    for (const StationRow& r : rows) (random() % 40 == 0 ? late : early).push_back(r);
    for (size_t i = 0; i < early.size(); i += 300)
      batches.emplace_back(early.begin() + i, early.begin() + std::min(early.size(), i + 300));
    std::shuffle(batches.begin(), batches.end(), random);
    std::shuffle(late.begin(), late.end(), random);
    for (size_t i = 0; i < late.size(); i += 7)
      batches.emplace_back(late.begin() + i, late.begin() + std::min(late.size(), i + 7));
  }
  for (auto& batch : batches) {
    StationRow other = batch.front();
    other.station = "other";
    other.row.pressure = 900;
    batch.push_back(other);
    ASSERT_TRUE(store.Write(batch)) << store.Error().detail.toStdString();
  }
}

std::vector<StoredDay> AllDays(ArchiveStore& store) {
  return store.StoredDays("s", 0, 100000).value_or(std::vector<StoredDay>{});
}

TEST(RangeStatistics, FromTheSummariesAreTheScansHoweverTheRowsCameIn) {
  const auto rows = testing::RangeRows();
  std::vector<StoredDay> reference;
  for (Order order : {Order::AtOnce, Order::AsMeasured, Order::OutOfOrder}) {
    SCOPED_TRACE(int(order));
    ArchiveFile file;
    {
      auto store = file.Open();
      Write(*store, Stored(rows), order);
    }
    ArchiveReader reader(file.Factory());
    for (const testing::RangeCase& c : testing::RangeCases()) {
      SCOPED_TRACE(c.what);
      testing::ExpectSameStatistics(reader, "s", c.range);
    }
    // The days keep the same, whatever the order.
    auto store = file.Open(StoreRole::Reader);
    const auto days = AllDays(*store);
    ASSERT_FALSE(days.empty());
    EXPECT_TRUE(std::all_of(days.begin(), days.end(), [](const StoredDay& d) { return d.changes.filled; }));
    if (reference.empty()) {
      reference = days;
      continue;
    }
    ASSERT_EQ(days.size(), reference.size());
    for (size_t i = 0; i < days.size(); ++i) EXPECT_EQ(days[i].changes, reference[i].changes) << days[i].summary.key;
  }
}

// The file as the earlier version left it: no changes kept, version 1.
void MakeVersion1(const QString& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  QByteArray sql = "ALTER TABLE station DROP COLUMN writes;";
  for (const QByteArray& c : DayChangeColumns()) sql += "ALTER TABLE day_summary DROP COLUMN " + c + ";";
  sql += "PRAGMA user_version=1;";
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

TEST(RangeStatistics, AnArchiveOfTheEarlierVersionIsBroughtUpToDateAtItsFirstOpen) {
  const auto rows = testing::RangeRows();
  ArchiveFile written, upgraded;
  std::vector<StoredDay> expected;
  for (ArchiveFile* file : {&written, &upgraded}) {
    auto store = file->Open();
    Write(*store, Stored(rows), Order::AtOnce);
  }
  {
    auto store = written.Open(StoreRole::Reader);
    expected = AllDays(*store);
  }
  MakeVersion1(upgraded.Path());

  // Read as it is: every answer from the rows, the same.
  ArchiveReader reader(upgraded.Factory());
  for (const testing::RangeCase& c : testing::RangeCases()) {
    SCOPED_TRACE(c.what);
    testing::ExpectSameStatistics(reader, "s", c.range);
  }
  {
    auto store = upgraded.Open(StoreRole::Reader);
    const auto days = AllDays(*store);
    EXPECT_TRUE(std::none_of(days.begin(), days.end(), [](const StoredDay& d) { return d.changes.filled; }));
  }

  // A writer stopped before it worked out a day: the days stay as they were,
  // rows written meanwhile are kept, the answers stay right.
  {
    auto store = OpenSqliteStore(upgraded.Path(), StoreRole::Writer);
    store->Interrupt();
    ASSERT_TRUE(store->Open()) << store->Error().detail.toStdString();
    const auto more = Stored({testing::At(testing::Local(QDate(2024, 3, 2), QTime(13, 5, 1)), 1050, 40)});
    ASSERT_EQ(store->Write(more)->added, 1);
  }
  testing::ExpectSameStatistics(reader, "s", testing::RangeCases()[0].range);

  // The next writer works every day out.
  ASSERT_TRUE(upgraded.Open()->Error().problem == ArchiveProblem::None);
  {
    auto store = written.Open();
    const auto more = Stored({testing::At(testing::Local(QDate(2024, 3, 2), QTime(13, 5, 1)), 1050, 40)});
    ASSERT_EQ(store->Write(more)->added, 1);
    expected = AllDays(*store);
  }
  auto store = upgraded.Open(StoreRole::Reader);
  const auto days = AllDays(*store);
  ASSERT_EQ(days.size(), expected.size());
  for (size_t i = 0; i < days.size(); ++i) {
    EXPECT_EQ(days[i].summary, expected[i].summary);
    EXPECT_EQ(days[i].changes, expected[i].changes) << days[i].summary.key;
  }
  for (const testing::RangeCase& c : testing::RangeCases()) {
    SCOPED_TRACE(c.what);
    testing::ExpectSameStatistics(reader, "s", c.range);
  }
}

}  // namespace
}  // namespace kestrova::archive
