// The archive's costs, against the goals:
//  - one measurement archived with its summaries: p99 on the writer's thread
//    under 1 ms; the caller's cost is the hand-over alone;
//  - a year and a decade of buckets from a 10-year archive of 1-minute rows
//    (5.3 million rows), and a week of 5-second rows: each well under 100 ms,
//    a fresh reader (connection) included;
//  - statistics of a decade, a year, a week and a range that starts and ends
//    mid-hour: each under 20 ms and within 3x of the sqlite3 tool's own
//    query over the same summaries of the same file (sqlite3_tool_ms, the
//    tool's own timer, measured in the same run);
//  - a decade of buckets of a day from a start that is not midnight: under
//    20 ms;
//  - an archive of the earlier version brought up to date: the time for a
//    decade (reported);
//  - 365 day files of 5-second rows (6.3 million rows) imported: under 30 s;
//  - the size on disk of a year at 1-minute and at 5-second rows (reported).
//
// The large archives and the day files are made once into the cache folder
// under the build folder (minutes, the first time) and reused; nothing of
// that is timed. Runs in Europe/Amsterdam time, daylight saving included.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/imports/archive_import.h"
#include "archive/sqlite_store.h"
#include "archive/store_sql.h"
#include "measurement/measurement_text.h"
#include "station/list/list_files.h"

using namespace kestrova;
using namespace kestrova::archive;

namespace {

const QString kStation = QStringLiteral("bench-station");
const QDate kDecadeStart(2015, 1, 1);
const QDate kYearStart(2023, 1, 1);

QString CacheFolder() {
  const QString folder = QStringLiteral(KESTROVA_BENCH_CACHE);
  QDir().mkpath(folder);
  return folder;
}

StoreFactory FactoryOf(const QString& path) {
  return [path](StoreRole role) { return OpenSqliteStore(path, role); };
}

// A measurement of `second` (UTC): the tick just after the second begins, a
// pressure and temperature that wander through the day and the year.
StoredRow RowAt(qint64 second) {
  StoredRow row;
  row.second = second;
  row.millisecond = 3 + int(second % 7);
  row.utcOffset = QDateTime::fromSecsSinceEpoch(second, Qt::LocalTime).offsetFromUtc();
  const double days = second / 86400.0;
  row.pressure = 1013.0 + 12.0 * std::sin(days / 5.3) + 2.2 * std::sin(days * 6.283) + 0.01 * std::sin(second * 0.37);
  row.temperature = 10.0 + 9.0 * std::sin((days - 110) / 58.1) + 5.0 * std::sin((days - 0.375) * 6.283);
  row.averagingCount = 4;
  return row;
}

// Offsets change twice a year: worked out per hour, not per row.
void FillArchive(const QString& path, const QDate& first, const QDate& end, int stepSeconds) {
  QFile::remove(path);
  auto store = OpenSqliteStore(path, StoreRole::Writer);
  if (!store->Open()) {
    std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(path), qPrintable(store->Error().detail));
    std::exit(1);
  }
  const qint64 from = QDateTime(first, QTime(0, 0)).toSecsSinceEpoch();
  const qint64 to = QDateTime(end, QTime(0, 0)).toSecsSinceEpoch();
  std::vector<StationRow> batch;
  batch.reserve(200000);
  for (qint64 s = from; s < to; s += stepSeconds) {
    batch.push_back({kStation, RowAt(s)});
    if (batch.size() == 200000 || s + stepSeconds >= to) {
      if (!store->Write(batch)) {
        std::fprintf(stderr, "cannot fill %s: %s\n", qPrintable(path), qPrintable(store->Error().detail));
        std::exit(1);
      }
      batch.clear();
    }
  }
}

// All of the file's log into the file, so its size is the archive's.
qint64 SettledSize(const QString& path) {
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(path).constData(), &db);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return QFileInfo(path).size();
}

// A cached archive, made when missing (or from an older run that did not finish).
QString CachedArchive(const char* name, const QDate& first, const QDate& end, int stepSeconds) {
  const QString path = CacheFolder() + "/" + name;
  const QString done = path + ".done";
  if (!QFile::exists(done)) {
    std::fprintf(stderr, "making %s (once)...\n", qPrintable(path));
    QElapsedTimer t;
    t.start();
    FillArchive(path, first, end, stepSeconds);
    SettledSize(path);
    QFile(done).open(QIODevice::WriteOnly);
    std::fprintf(stderr, "made in %.1f s\n", t.elapsed() / 1000.0);
  }
  // A cache made by an earlier version is brought up to date once.
  static QStringList opened;
  if (!opened.contains(path)) {
    opened.append(path);
    QElapsedTimer t;
    t.start();
    OpenSqliteStore(path, StoreRole::Writer)->Open();
    if (t.elapsed() > 1000)
      std::fprintf(stderr, "%s brought up to date in %.1f s\n", qPrintable(path), t.elapsed() / 1e3);
  }
  return path;
}

QString Decade() { return CachedArchive("decade-1min.sqlite", kDecadeStart, kDecadeStart.addYears(10), 60); }
QString Year5s() { return CachedArchive("year-5s.sqlite", kYearStart, kYearStart.addYears(1), 5); }

void Percentiles(benchmark::State& state, std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * us.size()))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = us.back();
}

// ---- one measurement ------------------------------------------------------------

// The writer thread's work for one measurement as it comes from the station:
// a transaction with the row and both summaries, on an archive a month full.
// After each row the writer is idle, as at the station's pace, and the log is
// moved into the file once it holds 1000 pages: that is timed apart
// (idle_*), it holds up no row.
void BM_ArchiveOneMeasurement_WriterThread(benchmark::State& state) {
  const QString path = CacheFolder() + "/one-row.sqlite";
  FillArchive(path, kYearStart, kYearStart.addDays(30), 5);
  auto store = OpenSqliteStore(path, StoreRole::Writer);
  store->Open();
  qint64 second = QDateTime(kYearStart.addDays(30), QTime(0, 0)).toSecsSinceEpoch();
  std::vector<double> us, idle;
  us.reserve(state.max_iterations);
  idle.reserve(state.max_iterations);
  for (auto _ : state) {
    const StationRow row{kStation, RowAt(second += 5)};
    const auto t0 = std::chrono::steady_clock::now();
    const auto outcome = store->Write({&row, 1});
    const auto t1 = std::chrono::steady_clock::now();
    state.PauseTiming();
    store->Idle();
    idle.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t1).count());
    state.ResumeTiming();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    if (!outcome || outcome->added != 1) state.SkipWithError("not written");
  }
  Percentiles(state, us);
  std::sort(idle.begin(), idle.end());
  state.counters["idle_checkpoints"] = double(std::count_if(idle.begin(), idle.end(), [](double v) { return v > 50; }));
  state.counters["idle_max_us"] = idle.back();
}
BENCHMARK(BM_ArchiveOneMeasurement_WriterThread)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// The caller's side: handing a measurement over while the writer works.
void BM_ArchiveOneMeasurement_HandOver(benchmark::State& state) {
  const QString path = CacheFolder() + "/hand-over.sqlite";
  QFile::remove(path);
  ArchiveWriter writer(FactoryOf(path));
  QDateTime time(kYearStart, QTime(0, 0, 0, 3));
  std::vector<double> us;
  us.reserve(state.max_iterations);
  for (auto _ : state) {
    measurement::Measurement m;
    m.time = time = time.addSecs(5);
    m.pressure = 1013.25;
    m.temperature = 20.5;
    m.averagingCount = 4;
    const auto t0 = std::chrono::steady_clock::now();
    writer.Add(kStation, m);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  Percentiles(state, us);
  writer.WaitUntilArchived(std::chrono::seconds(60));
}
BENCHMARK(BM_ArchiveOneMeasurement_HandOver)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// ---- queries ----------------------------------------------------------------------

// A fresh reader each time: what the History window pays to open a period.
void Buckets(benchmark::State& state, const QString& path, const TimeRange& range, qint64 step) {
  size_t buckets = 0;
  for (auto _ : state) {
    ArchiveReader reader(FactoryOf(path));
    const auto result = reader.Buckets(kStation, range, step);
    if (!result) state.SkipWithError(qPrintable(reader.Error().detail));
    buckets = result ? result->size() : 0;
  }
  state.counters["buckets"] = double(buckets);
}

void BM_Decade1min_YearOfHourSummaries_6h(benchmark::State& state) {
  Buckets(state, Decade(), LocalDays(QDate(2020, 1, 1), QDate(2020, 12, 31)), 6 * 3600);
}
void BM_Decade1min_YearOfDays(benchmark::State& state) {
  Buckets(state, Decade(), LocalDays(QDate(2020, 1, 1), QDate(2020, 12, 31)), 86400);
}
void BM_Decade1min_DecadeOfDays(benchmark::State& state) {
  Buckets(state, Decade(), LocalDays(kDecadeStart, kDecadeStart.addYears(10).addDays(-1)), 86400);
}
void BM_Decade1min_DecadeOfWeeks(benchmark::State& state) {
  Buckets(state, Decade(), LocalDays(kDecadeStart, kDecadeStart.addYears(10).addDays(-1)), 7 * 86400);
}
void BM_Year5s_WeekOf5MinuteBuckets(benchmark::State& state) {
  Buckets(state, Year5s(), LocalDays(QDate(2023, 10, 23), QDate(2023, 10, 29)), 300);
}
void BM_Year5s_WeekOfHours(benchmark::State& state) {
  Buckets(state, Year5s(), LocalDays(QDate(2023, 10, 23), QDate(2023, 10, 29)), 3600);
}
BENCHMARK(BM_Decade1min_YearOfHourSummaries_6h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decade1min_YearOfDays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decade1min_DecadeOfDays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decade1min_DecadeOfWeeks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Year5s_WeekOf5MinuteBuckets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Year5s_WeekOfHours)->Unit(benchmark::kMillisecond);

// Every row of a week of 5-second rows (120 960), as measurements.
void BM_Year5s_WeekOfRawRows(benchmark::State& state) {
  const QString path = Year5s();
  size_t rows = 0;
  for (auto _ : state) {
    ArchiveReader reader(FactoryOf(path));
    const auto result = reader.Rows(kStation, LocalDays(QDate(2023, 10, 23), QDate(2023, 10, 29)));
    if (!result) state.SkipWithError(qPrintable(reader.Error().detail));
    rows = result ? result->size() : 0;
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Year5s_WeekOfRawRows)->Unit(benchmark::kMillisecond);

// The same rows as the archive keeps them, for a graph of raw points.
void BM_Year5s_WeekOfRowValues(benchmark::State& state) {
  const QString path = Year5s();
  size_t rows = 0;
  for (auto _ : state) {
    ArchiveReader reader(FactoryOf(path));
    const auto result = reader.RowValues(kStation, LocalDays(QDate(2023, 10, 23), QDate(2023, 10, 29)));
    if (!result) state.SkipWithError(qPrintable(reader.Error().detail));
    rows = result ? result->size() : 0;
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Year5s_WeekOfRowValues)->Unit(benchmark::kMillisecond);

// The sqlite3 tool's own time for `sql` on the file (its .timer, the query
// alone, without starting the tool): the median of 9 runs, in ms.
double ToolMs(const QString& path, const QByteArray& sql) {
  QProcess tool;
  tool.start(QStringLiteral("sqlite3"), {path});
  QByteArray input = ".timer on\n";
  for (int i = 0; i < 9; ++i) input += sql + ";\n";
  tool.write(input);
  tool.closeWriteChannel();
  if (!tool.waitForFinished(60000)) return -1;
  std::vector<double> ms;
  for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
    if (line.startsWith("Run Time: real ")) ms.push_back(line.mid(15).split(' ').front().toDouble() * 1000);
  }
  if (ms.empty()) return -1;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// The same minimum, maximum, sum and count as the summaries give them: the
// days inside the range, the hours inside what is left, the rows of the
// partial hours.
QByteArray ToolSql(const TimeRange& range) {
  const qint64 from = range.from.toSecsSinceEpoch(), to = range.to.toSecsSinceEpoch();
  const qint64 firstDay = LocalDayNumber(from, range.from.offsetFromUtc()) + (range.from.time() == QTime(0, 0) ? 0 : 1);
  const qint64 lastDay = LocalDayNumber(to, range.to.offsetFromUtc()) - 1;
  const qint64 daysFrom = QDateTime(DateOfDayNumber(firstDay), QTime(0, 0)).toSecsSinceEpoch();
  const qint64 daysTo = QDateTime(DateOfDayNumber(lastDay + 1), QTime(0, 0)).toSecsSinceEpoch();
  const auto n = [](qint64 v) { return QByteArray::number(v); };
  const QByteArray columns =
      "row_count AS c, p_min AS pn, p_max AS px, p_sum AS ps, t_min AS tn, t_max AS tx, t_sum AS ts";
  QByteArray parts = "SELECT " + columns + " FROM day_summary WHERE station = 1 AND local_day BETWEEN " + n(firstDay) +
                     " AND " + n(lastDay);
  const qint64 hoursFrom = (from + 3599) / 3600 * 3600, hoursTo = to / 3600 * 3600;
  for (const auto& [a, b] : {std::pair{from, daysFrom}, std::pair{daysTo, to}}) {
    if (a >= b) continue;
    const qint64 ha = std::max(a, hoursFrom), hb = std::min(b, hoursTo);
    parts += " UNION ALL SELECT " + columns + " FROM hour_summary WHERE station = 1 AND hour_start >= " + n(ha) +
             " AND hour_start + 3600 <= " + n(hb);
    for (const auto& [ra, rb] : {std::pair{a, ha}, std::pair{hb, b}}) {
      if (ra < rb)
        parts +=
            " UNION ALL SELECT 1, pressure, pressure, pressure, temperature, temperature, temperature FROM reading"
            " WHERE station = 1 AND utc_second >= " +
            n(ra) + " AND utc_second < " + n(rb);
    }
  }
  return "SELECT sum(c), min(pn), max(px), sum(ps), min(tn), max(tx), sum(ts) FROM (" + parts + ")";
}

// Minimum, maximum, mean with their times and the largest changes of a
// period, from the summaries; a fresh reader each time.
void Statistics(benchmark::State& state, const QString& path, const TimeRange& range) {
  qint64 rows = 0;
  for (auto _ : state) {
    ArchiveReader reader(FactoryOf(path));
    const auto result = reader.Statistics(kStation, range);
    if (!result) state.SkipWithError(qPrintable(reader.Error().detail));
    rows = result ? result->count : 0;
  }
  state.counters["rows"] = double(rows);
  state.counters["sqlite3_tool_ms"] = ToolMs(path, ToolSql(range));
}
void BM_Year5s_StatisticsOfAWeek(benchmark::State& state) {
  Statistics(state, Year5s(), LocalDays(QDate(2023, 10, 23), QDate(2023, 10, 29)));
}
void BM_Decade1min_StatisticsOfAYear(benchmark::State& state) {
  Statistics(state, Decade(), LocalDays(QDate(2020, 1, 1), QDate(2020, 12, 31)));
}
void BM_Decade1min_StatisticsOfADecade(benchmark::State& state) {
  Statistics(state, Decade(), LocalDays(kDecadeStart, kDecadeStart.addYears(10).addDays(-1)));
}
void BM_Decade1min_StatisticsOfAWeek(benchmark::State& state) {
  Statistics(state, Decade(), LocalDays(QDate(2020, 6, 8), QDate(2020, 6, 14)));
}
void BM_Decade1min_StatisticsUnaligned(benchmark::State& state) {
  Statistics(state, Decade(),
             {QDateTime(QDate(2017, 3, 14), QTime(13, 47, 12)), QDateTime(QDate(2023, 8, 2), QTime(9, 13, 55))});
}
void BM_Year5s_StatisticsUnaligned(benchmark::State& state) {
  Statistics(state, Year5s(),
             {QDateTime(QDate(2023, 2, 14), QTime(13, 47, 12)), QDateTime(QDate(2023, 8, 2), QTime(9, 13, 55))});
}
// The scan the statistics replace, for comparison.
void BM_Decade1min_StatisticsOfAYearScanned(benchmark::State& state) {
  const QString path = Decade();
  for (auto _ : state) {
    ArchiveReader reader(FactoryOf(path));
    benchmark::DoNotOptimize(reader.ScanStatistics(kStation, LocalDays(QDate(2020, 1, 1), QDate(2020, 12, 31))));
  }
}
BENCHMARK(BM_Year5s_StatisticsOfAWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Year5s_StatisticsUnaligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decade1min_StatisticsOfAWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decade1min_StatisticsOfAYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decade1min_StatisticsOfADecade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decade1min_StatisticsUnaligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decade1min_StatisticsOfAYearScanned)->Unit(benchmark::kMillisecond)->Iterations(3);

// A decade of day buckets from a start that is not midnight ("the last ten
// years from now"): whole days after the first bucket.
void BM_Decade1min_DecadeOfDaysUnaligned(benchmark::State& state) {
  Buckets(
      state, Decade(),
      {QDateTime(kDecadeStart, QTime(14, 23, 17)), QDateTime(kDecadeStart.addYears(10).addDays(-1), QTime(14, 23, 17))},
      86400);
}
BENCHMARK(BM_Decade1min_DecadeOfDaysUnaligned)->Unit(benchmark::kMillisecond);

// A decade made by the earlier version (no first and last rows or changes
// kept per day), brought up to date by a writer's first open.
void BM_Decade1min_UpgradeFromVersion1(benchmark::State& state) {
  const QString source = Decade();
  const QString path = CacheFolder() + "/upgrade.sqlite";
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + suffix);
    QFile::copy(source, path);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    QByteArray sql = "ALTER TABLE station DROP COLUMN writes;";
    for (const QByteArray& c : DayChangeColumns()) sql += "ALTER TABLE day_summary DROP COLUMN " + c + ";";
    sql += "PRAGMA user_version=1; VACUUM;";
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    state.ResumeTiming();
    auto store = OpenSqliteStore(path, StoreRole::Writer);
    if (!store->Open()) state.SkipWithError(qPrintable(store->Error().detail));
  }
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + suffix);
}
BENCHMARK(BM_Decade1min_UpgradeFromVersion1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_Decade1min_DailySummariesOfAYear(benchmark::State& state) {
  const QString path = Decade();
  for (auto _ : state) {
    ArchiveReader reader(FactoryOf(path));
    benchmark::DoNotOptimize(reader.DailySummaries(kStation, QDate(2020, 1, 1), QDate(2020, 12, 31)));
  }
}
BENCHMARK(BM_Decade1min_DailySummariesOfAYear)->Unit(benchmark::kMillisecond);

// ---- size ---------------------------------------------------------------------------

void BM_SizeOnDiskPerYear(benchmark::State& state) {
  const double decade = double(SettledSize(Decade()));
  const double year5s = double(SettledSize(Year5s()));
  for (auto _ : state) benchmark::DoNotOptimize(decade);
  state.counters["MB_per_year_1min"] = decade / 10 / 1e6;
  state.counters["MB_per_year_5s"] = year5s / 1e6;
  state.counters["bytes_per_row_1min"] = decade / (10 * 365.25 * 1440);
  state.counters["bytes_per_row_5s"] = year5s / (365 * 17280.0);
}
BENCHMARK(BM_SizeOnDiskPerYear)->Iterations(1);

// ---- import -------------------------------------------------------------------------

// 365 day files (.txt) of 5-second rows, as the station writes them.
QString DayFiles() {
  const QString folder = CacheFolder() + "/day-files";
  if (!QFile::exists(folder + ".done")) {
    std::fprintf(stderr, "writing 365 day files (once)...\n");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QLocale locale("nl_NL");
    for (QDate day = kYearStart; day < kYearStart.addYears(1); day = day.addDays(1)) {
      station::ListRows rows;
      rows.reserve(17280);
      const qint64 end = QDateTime(day.addDays(1), QTime(0, 0)).toSecsSinceEpoch();
      int n = 0;
      for (qint64 s = QDateTime(day, QTime(0, 0)).toSecsSinceEpoch(); s < end; s += 5) {
        const StoredRow r = RowAt(s);
        const QDateTime local = QDateTime::fromSecsSinceEpoch(s, Qt::LocalTime);
        rows.append({QString::number(++n),
                     measurement::FormatDateTimeCell(day, measurement::TimeText(local.time()), locale),
                     measurement::FormatPressureCell(r.pressure, locale),
                     measurement::FormatTemperatureCell(r.temperature, locale)});
      }
      station::SaveListToFile(rows, folder + "/" + measurement::MakeDayText(day) + ".txt", station::kListFormatText);
    }
    QFile(folder + ".done").open(QIODevice::WriteOnly);
  }
  return folder;
}

void BM_Import365DaysOf5SecondRows(benchmark::State& state) {
  const QString files = DayFiles();
  const QString path = CacheFolder() + "/imported.sqlite";
  qint64 added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + suffix);
    auto store = OpenSqliteStore(path, StoreRole::Writer);
    store->Open();
    state.ResumeTiming();
    const imports::ImportSummary summary = imports::Import(*store, kStation, {files});
    added = summary.rowsAdded;
    if (!summary.completed || summary.filesUnreadable > 0) state.SkipWithError("import failed");
  }
  state.counters["rows_added"] = double(added);
  state.counters["rows_per_s"] = benchmark::Counter(double(added), benchmark::Counter::kIsRate);
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + suffix);
}
BENCHMARK(BM_Import365DaysOf5SecondRows)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "Europe/Amsterdam");
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
