// Import of the station's own files into a real archive: a folder of every
// format and language, twice; the autumn night's doubled hour; a day file and
// the journal of the same day; damaged files reported by name and line; and
// an archive that fails half-way.
//
// Runs with TZ=Europe/Amsterdam.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "archive/archive_reader.h"
#include "archive/imports/archive_import.h"
#include "archive_support.h"
#include "measurement/measurement_text.h"
#include "station/journal/day_journal.h"
#include "station/list/list_files.h"

namespace kestrova::archive {
namespace {

using imports::Import;
using imports::ImportSummary;
using testing::ArchiveFile;
using testing::Local;

void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

struct DayRow {
  QDateTime time;  // local
  double pressure;
  double temperature;
};

// A row every `step` seconds through the local day.
std::vector<DayRow> DayRows(const QDate& day, int step) {
  std::vector<DayRow> rows;
  const qint64 end = Local(day.addDays(1), QTime(0, 0)).toSecsSinceEpoch();
  int i = 0;
  for (qint64 s = Local(day, QTime(0, 0)).toSecsSinceEpoch() + 5; s < end; s += step, ++i)
    rows.push_back({QDateTime::fromSecsSinceEpoch(s, Qt::LocalTime), 1000 + i % 40 * 0.7, -2 + i % 30 * 0.35});
  return rows;
}

// The list rows the station would write for them in `locale`.
station::ListRows ListRowsOf(const std::vector<DayRow>& rows, const QLocale& locale) {
  station::ListRows out;
  int n = 0;
  for (const DayRow& r : rows) {
    out.append({QString::number(++n),
                measurement::FormatDateTimeCell(r.time.date(), measurement::TimeText(r.time.time()), locale),
                measurement::FormatPressureCell(r.pressure, locale),
                measurement::FormatTemperatureCell(r.temperature, locale)});
  }
  return out;
}

class ArchiveImport : public ::testing::Test {
 protected:
  QString Folder() const { return files_.filePath("Kestrova"); }
  ImportSummary Run(const QStringList& paths) {
    auto store = archive_.Open();
    return Import(*store, "serial-1", paths);
  }
  QTemporaryDir files_;
  ArchiveFile archive_;
};

TEST_F(ArchiveImport, AFolderOfEveryFormatTwiceAddsEachRowOnce) {
  const QLocale dutch("nl_NL"), american("en_US");
  const auto may1 = DayRows(QDate(2024, 5, 1), 300), may2 = DayRows(QDate(2024, 5, 2), 300),
             may3 = DayRows(QDate(2024, 5, 3), 300), autumn = DayRows(QDate(2024, 10, 27), 300);
  WriteFile(Folder() + "/1-5-2024.txt", station::ListTextBytes(ListRowsOf(may1, american)));
  WriteFile(Folder() + "/2-5-2024.csv", station::ListCsvBytes(ListRowsOf(may2, dutch)));
  WriteFile(Folder() + "/3-5-2024.xls", station::ListXlsBytes(ListRowsOf(may3, dutch)));
  WriteFile(Folder() + "/27-10-2024.txt", station::ListTextBytes(ListRowsOf(autumn, dutch)));
  WriteFile(Folder() + "/P_1-5-2024.png", "not a list");
  // The journal of a day, and that day's list file too: the same measurements.
  station::journal::DayJournal journal(Folder() + "/state", {}, false);
  std::vector<DayRow> may4;
  for (const DayRow& r : DayRows(QDate(2024, 5, 4), 300)) {
    may4.push_back({r.time.addMSecs(137), r.pressure + 0.0123, r.temperature});
    journal.Append(QDate(2024, 5, 4), {may4.back().time, may4.back().pressure, may4.back().temperature});
  }
  WriteFile(Folder() + "/4-5-2024.txt", station::ListTextBytes(ListRowsOf(may4, american)));

  const qint64 total = qint64(may1.size() + may2.size() + may3.size() + autumn.size() + may4.size());
  const ImportSummary first = Run({Folder()});
  EXPECT_TRUE(first.completed);
  EXPECT_EQ(first.files, 6);
  EXPECT_EQ(first.filesUnreadable, 0);
  EXPECT_EQ(first.linesSkipped, 0);
  EXPECT_TRUE(first.problems.empty()) << first.problems.front().what.toStdString();
  EXPECT_EQ(first.rowsAdded, total);
  EXPECT_EQ(first.rowsAlreadyThere, qint64(may4.size()));  // the day file after its journal

  const ImportSummary second = Run({Folder()});
  EXPECT_EQ(second.rowsAdded, 0);
  EXPECT_EQ(second.rowsAlreadyThere, total + qint64(may4.size()));

  ArchiveReader reader(archive_.Factory());
  // The journal goes first: its exact rows stay, the day file's rounded ones of the same seconds are there already.
  const auto may4Rows = reader.Rows("serial-1", LocalDays(QDate(2024, 5, 4), QDate(2024, 5, 4)));
  ASSERT_EQ(may4Rows->size(), may4.size());
  for (size_t i = 0; i < may4.size(); ++i) {
    EXPECT_EQ((*may4Rows)[i].time.toMSecsSinceEpoch(), may4[i].time.toMSecsSinceEpoch());
    EXPECT_EQ((*may4Rows)[i].pressure, may4[i].pressure);
  }
  // The autumn day: 25 hours of rows, each once, in order, the doubled hour twice.
  const auto autumnRows = reader.Rows("serial-1", LocalDays(QDate(2024, 10, 27), QDate(2024, 10, 27)));
  ASSERT_EQ(autumnRows->size(), autumn.size());
  for (size_t i = 0; i < autumn.size(); ++i) {
    EXPECT_EQ((*autumnRows)[i].time, autumn[i].time) << i;
    EXPECT_EQ((*autumnRows)[i].time.offsetFromUtc(), autumn[i].time.offsetFromUtc()) << i;
    EXPECT_EQ((*autumnRows)[i].averagingCount, 0);
  }
  // Values as the files show them: one decimal of pressure, two of temperature.
  const auto may2Rows = reader.Rows("serial-1", LocalDays(QDate(2024, 5, 2), QDate(2024, 5, 2)));
  ASSERT_EQ(may2Rows->size(), may2.size());
  EXPECT_EQ((*may2Rows)[3].pressure, std::round(may2[3].pressure * 10) / 10);
  EXPECT_EQ((*may2Rows)[3].temperature, std::round(may2[3].temperature * 100) / 100);
}

TEST_F(ArchiveImport, DamagedFilesAreReportedByNameAndLineAndTheRestIsImported) {
  const QString good = Folder() + "/1-5-2024.txt";
  const QString badLines = Folder() + "/2-5-2024.csv";
  const QString garbage = Folder() + "/notes.txt";
  const QString notASheet = Folder() + "/3-5-2024.xls";
  const QString journalPath = Folder() + "/2024-05-04.journal";
  WriteFile(good, "1\t1-5-2024  9.05.00\t1013,3\t21,50\r\n2\t1-5-2024  9.05.05\t1013,4\t21,50\r\n");
  WriteFile(badLines,
            "\"1\",\"2-5-2024  9.05.00\",\"1013,3\",\"21,50\"\r\n"
            "\"2\",\"2-5-2024  9.05.05\",\"10x3,3\",\"21,50\"\r\n"
            "\"3\",\"2-5-2024  9.05.10\",\"1013,3\",\"21,50\"\r\n"
            "\"4\",\"2-5-2024  9.05\",\"1013,3\",\"21,50\"\r\n");
  WriteFile(garbage, "shopping list\r\nmilk\r\n");
  WriteFile(notASheet, QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(600, '\0'));
  {
    station::journal::DayJournal journal(Folder(), {}, false);
    for (int i = 0; i < 3; ++i)
      journal.Append(QDate(2024, 5, 4), {Local(QDate(2024, 5, 4), QTime(9, 0, i * 5)), 1000.0 + i, 20.0});
  }
  QFile j(journalPath);
  ASSERT_TRUE(j.open(QIODevice::ReadWrite));
  QByteArray bytes = j.readAll();
  bytes[bytes.indexOf("1001")] = '7';  // the checksum no longer fits
  j.seek(0);
  j.write(bytes);
  j.close();
  const QString missing = Folder() + "/gone.txt";

  const ImportSummary summary = Run({Folder(), missing});
  EXPECT_TRUE(summary.completed);
  EXPECT_EQ(summary.files, 3);            // good, bad lines, the journal
  EXPECT_EQ(summary.filesUnreadable, 3);  // garbage, not a sheet, missing
  EXPECT_EQ(summary.rowsAdded, 2 + 2 + 2);
  EXPECT_EQ(summary.linesSkipped, 3);
  const struct {
    QString file;
    int line;
    const char* word;
  } expected[] = {
      {missing, 0, "no such file"}, {badLines, 2, "pressure"},  {badLines, 4, "date and time"},
      {journalPath, 3, "damaged"},  {garbage, 1, "not a list"}, {notASheet, 0, "BIFF"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.file.toStdString() + ":" + std::to_string(e.line));
    EXPECT_EQ(std::count_if(summary.problems.begin(), summary.problems.end(),
                            [&](const imports::ImportProblem& p) {
                              return p.file == e.file && p.line == e.line && p.what.contains(e.word);
                            }),
              1);
  }
  EXPECT_EQ(summary.problems.size(), std::size(expected));
}

// A day file holding the hour the clock skips in spring (rows the station
// never writes there, but a file from a clock that was not put forward
// does): those rows are left out and said so, not counted as already in
// the archive. The files go in by their days, not by their names.
TEST_F(ArchiveImport, TheSkippedSpringHourIsToldAndTheDaysGoInByDate) {
  QByteArray spring;
  int line = 0;
  for (int minutes = 60; minutes < 4 * 60; minutes += 5)
    spring += QStringLiteral("%1\t31-3-2024  %2.%3.00\t1013,3\t21,50\r\n")
                  .arg(++line)
                  .arg(minutes / 60)
                  .arg(minutes % 60, 2, 10, QChar('0'))
                  .toUtf8();
  WriteFile(Folder() + "/31-3-2024.txt", spring);
  for (const char* day : {"1-1-2025", "10-2-2024", "2-1-2024", "1-1-2024"})
    WriteFile(Folder() + "/" + day + ".txt", QByteArray("1\t") + QByteArray(day) + "  9.05.00\t1013,3\t21,50\r\n");
  QStringList order;
  imports::ImportCallbacks callbacks;
  callbacks.progress = [&](const imports::ImportProgress& p) {
    order << QFileInfo(p.file).fileName();
    return true;
  };
  auto store = archive_.Open();
  const ImportSummary summary = Import(*store, "serial-1", {Folder()}, callbacks);
  EXPECT_EQ(order, (QStringList{"1-1-2024.txt", "2-1-2024.txt", "10-2-2024.txt", "31-3-2024.txt", "1-1-2025.txt"}));
  EXPECT_EQ(summary.rowsAdded, 4 + 36 - 12);
  EXPECT_EQ(summary.rowsAlreadyThere, 0) << "the skipped hour is not the hour after";
  EXPECT_EQ(summary.linesSkipped, 12);
  ASSERT_EQ(summary.problems.size(), 1u);
  EXPECT_EQ(summary.problems[0].file, Folder() + "/31-3-2024.txt");
  EXPECT_EQ(summary.problems[0].line, 13) << "the row of 2:00";
  EXPECT_TRUE(summary.problems[0].what.startsWith("12 rows from here on are at times the clock skipped"))
      << summary.problems[0].what.toStdString();
}

// A store that fails from its second write on, as a disk that fills up.
class FailingSecondWrite final : public ArchiveStore {
 public:
  explicit FailingSecondWrite(std::unique_ptr<ArchiveStore> inner) : inner_(std::move(inner)) {}
  bool Open() override { return inner_->Open(); }
  const StoreError& Error() const override { return writes_ > 1 ? full_ : inner_->Error(); }
  std::optional<WriteOutcome> Write(std::span<const StationRow> rows) override {
    if (++writes_ > 1) return std::nullopt;
    return inner_->Write(rows);
  }
  bool ScanRows(const QString& s, qint64 f, qint64 t, const RowVisitor& v) override {
    return inner_->ScanRows(s, f, t, v);
  }
  std::optional<std::vector<Summary>> HourSummaries(const QString& s, qint64 f, qint64 t) override {
    return inner_->HourSummaries(s, f, t);
  }
  std::optional<std::vector<Summary>> DaySummaries(const QString& s, qint64 f, qint64 t) override {
    return inner_->DaySummaries(s, f, t);
  }
  std::optional<std::vector<qint64>> Seconds(const QString& s, qint64 f, qint64 t) override {
    return inner_->Seconds(s, f, t);
  }
  std::optional<QStringList> Stations() override { return inner_->Stations(); }

 private:
  std::unique_ptr<ArchiveStore> inner_;
  int writes_ = 0;
  StoreError full_{ArchiveProblem::DiskFull, "database or disk is full"};
};

TEST_F(ArchiveImport, AnArchiveThatFailsStopsTheImportAtAFileAndSaysSo) {
  for (int d = 1; d <= 3; ++d)
    WriteFile(Folder() + QStringLiteral("/%1-5-2024.txt").arg(d), "1\t1-5-2024  9.05.00\t1013,3\t21,50\r\n");
  FailingSecondWrite store(archive_.Open());
  std::vector<int> progress;
  imports::ImportCallbacks callbacks;
  callbacks.progress = [&](const imports::ImportProgress& p) {
    progress.push_back(p.fileIndex);
    return true;
  };
  const ImportSummary summary = Import(store, "serial-1", {Folder()}, callbacks);
  EXPECT_FALSE(summary.completed);
  EXPECT_TRUE(summary.stoppedAt.startsWith(Folder() + "/2-5-2024.txt")) << summary.stoppedAt.toStdString();
  EXPECT_TRUE(summary.stoppedAt.contains("full"));
  EXPECT_EQ(summary.files, 1);
  EXPECT_EQ(summary.rowsAdded, 1);
  EXPECT_EQ(progress, std::vector<int>{1});
}

}  // namespace
}  // namespace kestrova::archive
