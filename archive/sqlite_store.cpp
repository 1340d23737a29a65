#include "archive/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "archive/store_sql.h"

namespace kestrova::archive {
namespace {

// PRAGMA application_id of our archives ("KSTA"), and the layout version:
// 2 keeps each day's first and last row and largest changes (DayChanges) and
// counts each station's writing transactions; a version 1 archive is brought
// up to it when a writer opens it.
constexpr int kApplicationId = 0x4B535441;
constexpr int kSchemaVersion = 2;
// Days worked out per transaction when an archive is brought up to date.
constexpr int kFillDays = 16;
// How much of the file a reader maps. Reads of a long range go through the
// page cache either way; a mapping as large as the file would count every
// page a scan touched as the program's own memory.
constexpr int kReaderMapBytes = 16 << 20;
// How long a statement waits for another program's lock before it counts as
// locked. Readers only wait while a file is being recovered.
constexpr int kWriterBusyMs = 2000;
constexpr int kReaderBusyMs = 1000;
// Log pages (4 KiB) after which an idle writer checkpoints, and after which
// even a busy one does.
constexpr int kIdleCheckpointPages = 1000;
constexpr int kBusyCheckpointPages = 16384;

// The day summaries' DayChanges columns: times and offsets INTEGER, values
// without a type (see SchemaSql).
QByteArrayList DayChangeColumnDefinitions() {
  QByteArrayList definitions;
  for (const QByteArray& c : DayChangeColumns())
    definitions.append(c + (c.endsWith("_at") || c.endsWith("_off") ? " INTEGER" : ""));
  return definitions;
}

QByteArray SchemaSql() {
  // The values have no column type on purpose: a REAL column would store a
  // -0.0 as the integer 0, and the archive keeps every value bit for bit.
  const QByteArray summary = SummaryColumnsSql("", "INTEGER");
  return "CREATE TABLE station (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, writes INTEGER NOT NULL DEFAULT 0);"
         "CREATE TABLE reading (station INTEGER NOT NULL, utc_second INTEGER NOT NULL,"
         " millisecond INTEGER NOT NULL, utc_offset INTEGER NOT NULL, pressure NOT NULL, temperature NOT NULL,"
         " averaging INTEGER NOT NULL, PRIMARY KEY (station, utc_second)) WITHOUT ROWID;"
         "CREATE TABLE hour_summary (station INTEGER NOT NULL, hour_start INTEGER NOT NULL, " +
         summary +
         ", PRIMARY KEY (station, hour_start)) WITHOUT ROWID;"
         "CREATE TABLE day_summary (station INTEGER NOT NULL, local_day INTEGER NOT NULL, " +
         summary + ", " + DayChangeColumnDefinitions().join(", ") +
         ", PRIMARY KEY (station, local_day)) WITHOUT ROWID;";
}

// "first_at = ?3, ..." for the DayChanges columns bound from ?3 on.
QByteArray SaveDayAssignments() {
  QByteArrayList assignments;
  int i = 3;
  for (const QByteArray& c : DayChangeColumns()) assignments.append(c + " = ?" + QByteArray::number(i++));
  return assignments.join(", ");
}

// From version 1: the new columns, empty (every day not worked out yet).
QByteArray UpgradeSql() {
  QByteArray sql = "ALTER TABLE station ADD COLUMN writes INTEGER NOT NULL DEFAULT 0;";
  for (const QByteArray& definition : DayChangeColumnDefinitions())
    sql += "ALTER TABLE day_summary ADD COLUMN " + definition + ";";
  return sql + "PRAGMA user_version=" + QByteArray::number(kSchemaVersion) + ";";
}

const char kSummarySelect[] =
    "utc_offset, row_count, p_sum, p_min, p_min_at, p_min_off, p_max, p_max_at, p_max_off,"
    " t_sum, t_min, t_min_at, t_min_off, t_max, t_max_at, t_max_off";

ArchiveProblem ProblemOfErrno(int error, ArchiveProblem otherwise) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return ArchiveProblem::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM: return ArchiveProblem::ReadOnly;
    default: return otherwise;
  }
}

ArchiveProblem ProblemOfSqlite(int rc, int systemErrno) {
  switch (rc & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM: return ArchiveProblem::ReadOnly;
    case SQLITE_FULL: return ArchiveProblem::DiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ArchiveProblem::Locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ArchiveProblem::Damaged;
    case SQLITE_CANTOPEN: return ProblemOfErrno(systemErrno, ArchiveProblem::CannotOpen);
    case SQLITE_IOERR: return ProblemOfErrno(systemErrno, ArchiveProblem::Failed);
    default: return ArchiveProblem::Failed;
  }
}

// A prepared statement, finalized with its owner.
class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int Prepare(sqlite3* db, const QByteArray& sql) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    return sqlite3_prepare_v3(db, sql.constData(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_,
                              nullptr);
  }
  void Finalize() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  bool Ready() const { return stmt_ != nullptr; }
  sqlite3_stmt* Get() const { return stmt_; }
  // Back to the start, bindings cleared.
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

void BindText(sqlite3_stmt* s, int i, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  sqlite3_bind_text(s, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void BindSummary(sqlite3_stmt* s, qint64 stationId, const Summary& summary) {
  int i = 1;
  sqlite3_bind_int64(s, i++, stationId);
  sqlite3_bind_int64(s, i++, summary.key);
  sqlite3_bind_int64(s, i++, summary.utcOffset);
  sqlite3_bind_int64(s, i++, summary.count);
  for (const ValueSummary* v : {&summary.pressure, &summary.temperature}) {
    sqlite3_bind_double(s, i++, v->sum);
    for (const Extreme* e : {&v->min, &v->max}) {
      sqlite3_bind_double(s, i++, e->value);
      sqlite3_bind_int64(s, i++, e->atMs);
      sqlite3_bind_int64(s, i++, e->atOffset);
    }
  }
}

void BindDayChanges(sqlite3_stmt* s, int i, const DayChanges& c) {
  for (const Extreme* e : {&c.first, &c.last}) {
    sqlite3_bind_int64(s, i++, e->atMs);
    sqlite3_bind_int64(s, i++, e->atOffset);
  }
  for (const QuantityChanges* q : {&c.pressure, &c.temperature}) {
    for (ChangeKind k : kAllChangeKinds) {
      if (!(*q)[k]) {
        for (int n = 0; n < 6; ++n) sqlite3_bind_null(s, i++);
        continue;
      }
      for (const Extreme* e : {&(*q)[k]->from, &(*q)[k]->to}) {
        sqlite3_bind_double(s, i++, e->value);
        sqlite3_bind_int64(s, i++, e->atMs);
        sqlite3_bind_int64(s, i++, e->atOffset);
      }
    }
  }
}

// The DayChanges columns from column `i` on.
DayChanges ReadDayChanges(sqlite3_stmt* s, int i) {
  DayChanges c;
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return c;
  c.filled = true;
  for (Extreme* e : {&c.first, &c.last}) {
    e->atMs = sqlite3_column_int64(s, i++);
    e->atOffset = sqlite3_column_int(s, i++);
  }
  for (QuantityChanges* q : {&c.pressure, &c.temperature}) {
    for (ChangeKind k : kAllChangeKinds) {
      if (sqlite3_column_type(s, i) != SQLITE_NULL) {
        ValueChange& v = (*q)[k].emplace();
        for (Extreme* e : {&v.from, &v.to}) {
          e->value = sqlite3_column_double(s, i);
          e->atMs = sqlite3_column_int64(s, i + 1);
          e->atOffset = sqlite3_column_int(s, i + 2);
          i += 3;
        }
      } else {
        i += 6;
      }
    }
  }
  return c;
}

Summary ReadSummary(sqlite3_stmt* s) {
  Summary summary;
  int i = 0;
  summary.key = sqlite3_column_int64(s, i++);
  summary.utcOffset = sqlite3_column_int(s, i++);
  summary.count = sqlite3_column_int64(s, i++);
  for (ValueSummary* v : {&summary.pressure, &summary.temperature}) {
    v->sum = sqlite3_column_double(s, i++);
    for (Extreme* e : {&v->min, &v->max}) {
      e->value = sqlite3_column_double(s, i++);
      e->atMs = sqlite3_column_int64(s, i++);
      e->atOffset = sqlite3_column_int(s, i++);
    }
  }
  return summary;
}

// The folder and its missing parents, each made with mode 0700.
bool MakeFolder(const QString& folder, int* error) {
  if (QFileInfo(folder).isDir()) return true;
  const QString parent = QFileInfo(folder).absolutePath();
  if (parent != folder && !MakeFolder(parent, error)) return false;
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST) return true;
  *error = errno;
  return false;
}

bool Exists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Renames without ever replacing what is at `to`.
bool RenameNoReplace(const QString& from, const QString& to) {
  return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                     RENAME_NOREPLACE) == 0;
}

// The files SQLite keeps beside a database.
const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

class SqliteStore final : public ArchiveStore, private DayChangeAccess {
 public:
  SqliteStore(QString path, StoreRole role) : path_(std::move(path)), role_(role) {}
  ~SqliteStore() override { Close(); }

  bool Open() override;
  const StoreError& Error() const override { return error_; }
  void Interrupt() override { interrupted_ = true; }
  QString SetAside() const override { return setAside_; }
  void Idle() override;
  std::optional<WriteOutcome> Write(std::span<const StationRow> rows) override;
  bool ScanRows(const QString& station, qint64 fromSecond, qint64 toSecond, const RowVisitor& visit) override;
  std::optional<std::vector<Summary>> HourSummaries(const QString& station, qint64 fromSecond,
                                                    qint64 toSecond) override;
  std::optional<std::vector<Summary>> DaySummaries(const QString& station, qint64 fromDay, qint64 toDay) override;
  std::optional<std::vector<StoredDay>> StoredDays(const QString& station, qint64 fromDay, qint64 toDay) override;
  std::optional<std::vector<qint64>> Seconds(const QString& station, qint64 fromSecond, qint64 toSecond) override;
  std::optional<QStringList> Stations() override;

 private:
  // Ours: this version; Older: version 1 (a reader reads it as it is, a
  // writer brings it up to date); Empty: no archive in the file yet.
  enum class Schema { Ours, Older, Empty };

  // DayChangeAccess, for the writer inside its transaction.
  bool ScanStationRows(qint64 stationId, qint64 fromSecond, qint64 toSecond,
                       const std::function<void(const StoredRow&)>& visit) override;
  std::optional<std::optional<qint64>> LastRowMs(qint64 stationId) override;
  std::optional<std::map<qint64, StoredCount>> LoadDayChanges(qint64 stationId, qint64 fromDay, qint64 toDay) override;
  bool SaveDayChanges(qint64 stationId, const std::map<qint64, DayChanges>& days) override;
  std::optional<qint64> CountWrite(qint64 stationId) override;

  // A version 1 archive: the new columns added, then every day worked out
  // from its rows, a few days per transaction. Interrupted, it goes on at
  // the next open (the days not worked out are those without a first row).
  bool Upgrade();
  bool FillDays();

  bool OpenWriterOnce();
  bool OpenReader();
  // The file is ours and of a version we read; `create` makes the tables of an
  // empty file.
  std::optional<Schema> CheckSchema(bool create);
  bool PrepareWriter();
  bool SetAsideDamaged();
  void Close();

  bool Fail(ArchiveProblem problem, const QString& detail);
  bool FailSqlite(int rc, const char* what);
  bool Exec(const char* sql, const char* what);
  std::optional<int> PragmaInt(const char* pragma);
  // For reads: reopens when the file was replaced (set aside by a writer) or
  // has just appeared. False on a failure; true with `empty_` when there is
  // no archive to read yet.
  bool EnsureCurrent();
  bool PrepareRead(Statement& statement, const char* sql);
  // The summaries of `station` keyed from `from` on (SELECT keyColumn, the
  // summary columns, then `fromWhere` with ?1 the station, ?2 and ?3 the
  // bounds); `expected` rows reserved.
  std::optional<std::vector<Summary>> Summaries(Statement& statement, const char* fromWhere, const char* keyColumn,
                                                const QString& station, qint64 from, qint64 to, qint64 expected);
  // The id of a station for a write (added when new), or for a read (nullopt
  // with no error when the archive does not know the station).
  std::optional<qint64> StationIdForWrite(const QString& station);
  std::optional<qint64> StationIdForRead(const QString& station, bool* failed);

  QString path_;
  StoreRole role_;
  sqlite3* db_ = nullptr;
  StoreError error_;
  QString setAside_;
  bool empty_ = false;  // reader: no archive to read (yet)
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::unordered_map<QString, qint64> stationIds_;
  SummaryBatch batch_;
  DayChangeKeeper changes_;
  int walPages_ = 0;  // pages in the write-ahead log after the last commit
  std::atomic<bool> interrupted_{false};

  Statement insertStation_, selectStation_, insertRow_, mergeHour_, mergeDay_;
  Statement countWrite_, lastRow_, loadDays_, saveDay_;
  Statement scanRows_, hourSummaries_, daySummaries_, storedDays_, seconds_, stations_;
};

bool SqliteStore::Fail(ArchiveProblem problem, const QString& detail) {
  error_ = {problem, detail};
  return false;
}

bool SqliteStore::FailSqlite(int rc, const char* what) {
  const int systemErrno = db_ ? sqlite3_system_errno(db_) : 0;
  QString detail = QString::fromUtf8(what) + QStringLiteral(": ") +
                   QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
  if (systemErrno != 0) detail += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(systemErrno)) + u')';
  return Fail(ProblemOfSqlite(rc, systemErrno), detail);
}

bool SqliteStore::Exec(const char* sql, const char* what) {
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK || FailSqlite(rc, what);
}

std::optional<int> SqliteStore::PragmaInt(const char* pragma) {
  Statement s;
  int rc = s.Prepare(db_, QByteArray("PRAGMA ") + pragma);
  if (rc == SQLITE_OK) rc = sqlite3_step(s.Get());
  if (rc != SQLITE_ROW) {
    FailSqlite(rc, "reading the archive's header");
    return std::nullopt;
  }
  return sqlite3_column_int(s.Get(), 0);
}

void SqliteStore::Close() {
  for (Statement* s :
       {&insertStation_, &selectStation_, &insertRow_, &mergeHour_, &mergeDay_, &countWrite_, &lastRow_, &loadDays_,
        &saveDay_, &scanRows_, &hourSummaries_, &daySummaries_, &storedDays_, &seconds_, &stations_})
    s->Finalize();
  stationIds_.clear();
  changes_.Forget();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SqliteStore::Open() {
  Close();
  error_ = {};
  if (path_.isEmpty()) return Fail(ArchiveProblem::CannotOpen, QStringLiteral("no home folder for the archive"));
  if (role_ == StoreRole::Reader) return OpenReader();

  int folderError = 0;
  const QString folder = QFileInfo(path_).absolutePath();
  if (!MakeFolder(folder, &folderError)) {
    return Fail(ProblemOfErrno(folderError, ArchiveProblem::CannotOpen),
                folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(folderError)));
  }
  if (OpenWriterOnce()) return true;
  if (error_.problem != ArchiveProblem::Damaged) return false;
  // Set the damaged file aside once, then start a new one in its place.
  if (!SetAsideDamaged()) return false;
  return OpenWriterOnce();
}

bool SqliteStore::OpenWriterOnce() {
  Close();
  const int rc = sqlite3_open_v2(
      QFile::encodeName(path_).constData(), &db_,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc != SQLITE_OK) {
    FailSqlite(rc, "opening the archive");
    Close();
    return false;
  }
  sqlite3_busy_timeout(db_, kWriterBusyMs);
  Statement mode;
  int step = mode.Prepare(db_, "PRAGMA journal_mode=WAL");
  if (step == SQLITE_OK) step = sqlite3_step(mode.Get());
  if (step != SQLITE_ROW) {
    FailSqlite(step, "opening the archive");
    mode.Finalize();
    Close();
    return false;
  }
  const QByteArray journalMode(reinterpret_cast<const char*>(sqlite3_column_text(mode.Get(), 0)));
  mode.Finalize();
  if (journalMode != "wal") {
    Close();
    return Fail(
        ArchiveProblem::Failed,
        QStringLiteral("the archive cannot use a write-ahead log (mode %1)").arg(QString::fromLatin1(journalMode)));
  }
  const auto schema = Exec("PRAGMA synchronous=NORMAL", "opening the archive") ? CheckSchema(true) : std::nullopt;
  if (!schema || (*schema == Schema::Older && !Upgrade()) || !PrepareWriter() || !FillDays()) {
    Close();
    return false;
  }
  // Our own hook instead of SQLite's automatic checkpoint inside a commit.
  sqlite3_wal_hook(
      db_,
      [](void* store, sqlite3*, const char*, int pages) {
        static_cast<SqliteStore*>(store)->walPages_ = pages;
        return SQLITE_OK;
      },
      this);
  return true;
}

void SqliteStore::Idle() {
  if (db_ && walPages_ >= kIdleCheckpointPages) {
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    walPages_ = 0;
  }
}

std::optional<SqliteStore::Schema> SqliteStore::CheckSchema(bool create) {
  const auto application = PragmaInt("application_id");
  const auto version = application ? PragmaInt("user_version") : std::nullopt;
  if (!version) return std::nullopt;
  if (*application == kApplicationId) {
    if (*version > kSchemaVersion) {
      Fail(ArchiveProblem::NewerVersion, QStringLiteral("archive version %1").arg(*version));
      return std::nullopt;
    }
    if (*version == kSchemaVersion) return Schema::Ours;
    if (*version == 1) return Schema::Older;
  }
  if (*application != 0 || *version != 0) {
    Fail(ArchiveProblem::Damaged, path_ + QStringLiteral(" is not an archive of this station"));
    return std::nullopt;
  }
  if (!create) return Schema::Empty;

  // Another writer (an import beside the station) may make it at the same time.
  if (!Exec("BEGIN IMMEDIATE", "making the archive")) return std::nullopt;
  const auto applicationNow = PragmaInt("application_id");
  Statement count;
  int rc = count.Prepare(db_, "SELECT count(*) FROM sqlite_schema");
  if (rc == SQLITE_OK) rc = sqlite3_step(count.Get());
  const int existing = rc == SQLITE_ROW ? sqlite3_column_int(count.Get(), 0) : -1;
  count.Finalize();
  bool made = false;
  if (!applicationNow) {
    // error set
  } else if (*applicationNow == kApplicationId) {
    made = true;  // by the other writer, meanwhile
  } else if (existing != 0) {
    if (existing > 0)
      Fail(ArchiveProblem::Damaged, path_ + QStringLiteral(" holds something other than an archive"));
    else
      FailSqlite(rc, "making the archive");
  } else {
    const QByteArray sql = SchemaSql() + "PRAGMA application_id=" + QByteArray::number(kApplicationId) +
                           ";PRAGMA user_version=" + QByteArray::number(kSchemaVersion) + ";";
    made = Exec(sql.constData(), "making the archive");
  }
  if (made && Exec("COMMIT", "making the archive")) return Schema::Ours;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return std::nullopt;
}

bool SqliteStore::PrepareWriter() {
  const struct {
    Statement* statement;
    QByteArray sql;
  } statements[] = {
      {&insertStation_, "INSERT INTO station (name) VALUES (?1) ON CONFLICT DO NOTHING"},
      {&selectStation_, "SELECT id FROM station WHERE name = ?1"},
      {&insertRow_,
       "INSERT INTO reading (station, utc_second, millisecond, utc_offset, pressure, temperature, averaging)"
       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT DO NOTHING"},
      {&mergeHour_, SummaryMergeSql("hour_summary", "hour_start", '?')},
      {&mergeDay_, SummaryMergeSql("day_summary", "local_day", '?')},
      {&countWrite_, "UPDATE station SET writes = writes + 1 WHERE id = ?1 RETURNING writes"},
      {&lastRow_, "SELECT utc_second, millisecond FROM reading WHERE station = ?1 ORDER BY utc_second DESC LIMIT 1"},
      {&loadDays_, "SELECT local_day, row_count, " + DayChangeColumns().join(", ") +
                       " FROM day_summary WHERE station = ?1 AND local_day >= ?2 AND local_day <= ?3"},
      {&saveDay_, "UPDATE day_summary SET " + SaveDayAssignments() + " WHERE station = ?1 AND local_day = ?2"},
  };
  for (const auto& s : statements) {
    const int rc = s.statement->Prepare(db_, s.sql);
    if (rc != SQLITE_OK) return FailSqlite(rc, "preparing the archive's statements");
  }
  return true;
}

bool SqliteStore::Upgrade() {
  if (!Exec("BEGIN IMMEDIATE", "bringing the archive up to date")) return false;
  // Another writer may have done it meanwhile.
  const auto version = PragmaInt("user_version");
  bool ok = version.has_value();
  if (ok && *version == 1) ok = Exec(UpgradeSql().constData(), "bringing the archive up to date");
  if (ok && Exec("COMMIT", "bringing the archive up to date")) return true;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool SqliteStore::FillDays() {
  Statement pending;
  int rc = pending.Prepare(db_,
                           "SELECT station, local_day FROM day_summary WHERE first_at IS NULL"
                           " ORDER BY station, local_day LIMIT " +
                               QByteArray::number(kFillDays));
  if (rc != SQLITE_OK) return FailSqlite(rc, "bringing the archive up to date");
  while (!interrupted_) {
    if (!Exec("BEGIN IMMEDIATE", "bringing the archive up to date")) return false;
    std::map<qint64, std::vector<qint64>> days;
    sqlite3_reset(pending.Get());
    while ((rc = sqlite3_step(pending.Get())) == SQLITE_ROW)
      days[sqlite3_column_int64(pending.Get(), 0)].push_back(sqlite3_column_int64(pending.Get(), 1));
    sqlite3_reset(pending.Get());
    bool ok = rc == SQLITE_DONE || FailSqlite(rc, "bringing the archive up to date");
    for (const auto& [station, list] : days) ok = ok && DayChangeKeeper::Fill(*this, station, list);
    if (!ok || !Exec("COMMIT", "bringing the archive up to date")) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    if (days.empty()) return true;
  }
  // Left for the next open; what is done stays done.
  return true;
}

bool SqliteStore::ScanStationRows(qint64 stationId, qint64 fromSecond, qint64 toSecond,
                                  const std::function<void(const StoredRow&)>& visit) {
  if (!PrepareRead(scanRows_,
                   "SELECT utc_second, millisecond, utc_offset, pressure, temperature, averaging FROM reading"
                   " WHERE station = ?1 AND utc_second >= ?2 AND utc_second < ?3 ORDER BY utc_second"))
    return false;
  sqlite3_stmt* s = scanRows_.Get();
  sqlite3_bind_int64(s, 1, stationId);
  sqlite3_bind_int64(s, 2, fromSecond);
  sqlite3_bind_int64(s, 3, toSecond);
  int rc;
  StoredRow row;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    row.second = sqlite3_column_int64(s, 0);
    row.millisecond = sqlite3_column_int(s, 1);
    row.utcOffset = sqlite3_column_int(s, 2);
    row.pressure = sqlite3_column_double(s, 3);
    row.temperature = sqlite3_column_double(s, 4);
    row.averagingCount = sqlite3_column_int(s, 5);
    visit(row);
  }
  sqlite3_reset(s);
  return rc == SQLITE_DONE || FailSqlite(rc, "reading the archive");
}

std::optional<std::optional<qint64>> SqliteStore::LastRowMs(qint64 stationId) {
  sqlite3_stmt* s = lastRow_.Get();
  sqlite3_reset(s);
  sqlite3_bind_int64(s, 1, stationId);
  const int rc = sqlite3_step(s);
  std::optional<qint64> last;
  if (rc == SQLITE_ROW) last = sqlite3_column_int64(s, 0) * 1000 + sqlite3_column_int(s, 1);
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    FailSqlite(rc, "writing a summary");
    return std::nullopt;
  }
  return last;
}

std::optional<std::map<qint64, DayChangeAccess::StoredCount>> SqliteStore::LoadDayChanges(qint64 stationId,
                                                                                          qint64 fromDay,
                                                                                          qint64 toDay) {
  sqlite3_stmt* s = loadDays_.Get();
  sqlite3_reset(s);
  sqlite3_bind_int64(s, 1, stationId);
  sqlite3_bind_int64(s, 2, fromDay);
  sqlite3_bind_int64(s, 3, toDay);
  std::map<qint64, StoredCount> out;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW)
    out[sqlite3_column_int64(s, 0)] = {sqlite3_column_int64(s, 1), ReadDayChanges(s, 2)};
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) {
    FailSqlite(rc, "writing a summary");
    return std::nullopt;
  }
  return out;
}

bool SqliteStore::SaveDayChanges(qint64 stationId, const std::map<qint64, DayChanges>& days) {
  sqlite3_stmt* s = saveDay_.Get();
  for (const auto& [day, changes] : days) {
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, stationId);
    sqlite3_bind_int64(s, 2, day);
    BindDayChanges(s, 3, changes);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) return FailSqlite(rc, "writing a summary");
  }
  sqlite3_reset(s);
  return true;
}

std::optional<qint64> SqliteStore::CountWrite(qint64 stationId) {
  sqlite3_stmt* s = countWrite_.Get();
  sqlite3_reset(s);
  sqlite3_bind_int64(s, 1, stationId);
  int rc = sqlite3_step(s);
  const qint64 writes = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  if (rc == SQLITE_ROW) rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) {
    FailSqlite(rc, "writing a summary");
    return std::nullopt;
  }
  return writes;
}

bool SqliteStore::SetAsideDamaged() {
  const QString reason = error_.detail;
  Close();
  const QFileInfo info(path_);
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  QString target;
  for (int n = 1;; ++n) {
    target = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral("-damaged-") + stamp +
             (n > 1 ? u'-' + QString::number(n) : QString()) + suffix;
    bool taken = Exists(target);
    for (const char* companion : kCompanions) taken = taken || Exists(target + QLatin1String(companion));
    if (!taken) break;
  }
  if (!RenameNoReplace(path_, target)) {
    return Fail(ArchiveProblem::Damaged,
                reason + QStringLiteral("; it cannot be set aside: ") + QString::fromLocal8Bit(std::strerror(errno)));
  }
  // The log and the index go with it: a new file must never pick up the old log.
  for (const char* companion : kCompanions) {
    const QString from = path_ + QLatin1String(companion);
    if (!Exists(from) || RenameNoReplace(from, target + QLatin1String(companion))) continue;
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    RenameNoReplace(target, path_);
    return Fail(ArchiveProblem::Damaged, reason + QStringLiteral("; its log cannot be set aside: ") + why);
  }
  setAside_ = target;
  error_ = {ArchiveProblem::Damaged, reason + QStringLiteral("; kept as ") + target};
  return true;
}

std::optional<qint64> SqliteStore::StationIdForWrite(const QString& station) {
  if (const auto it = stationIds_.find(station); it != stationIds_.end()) return it->second;
  for (Statement* s : {&insertStation_, &selectStation_}) {
    s->Reset();
    BindText(s->Get(), 1, station);
  }
  int rc = sqlite3_step(insertStation_.Get());
  if (rc == SQLITE_DONE) rc = sqlite3_step(selectStation_.Get());
  if (rc != SQLITE_ROW) {
    FailSqlite(rc, "adding the station");
    return std::nullopt;
  }
  const qint64 id = sqlite3_column_int64(selectStation_.Get(), 0);
  stationIds_.emplace(station, id);
  return id;
}

std::optional<WriteOutcome> SqliteStore::Write(std::span<const StationRow> rows) {
  if (!db_) {
    if (error_.problem == ArchiveProblem::None) Fail(ArchiveProblem::CannotOpen, QStringLiteral("archive not open"));
    return std::nullopt;
  }
  WriteOutcome outcome;
  batch_.Clear();
  std::map<qint64, std::vector<StoredRow>> added;  // per station id
  // Gives up the transaction; the error is set.
  auto abandon = [&]() -> std::optional<WriteOutcome> {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    changes_.Forget();
    stationIds_.clear();  // ids added in the rolled-back transaction are gone
    if (error_.problem == ArchiveProblem::Damaged) SetAsideDamaged();
    return std::nullopt;
  };
  auto fail = [&](int rc, const char* what) {
    FailSqlite(rc, what);
    return abandon();
  };
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "starting to write");

  sqlite3_stmt* insert = insertRow_.Get();
  for (const StationRow& r : rows) {
    const auto id = StationIdForWrite(r.station);
    if (!id) return abandon();
    sqlite3_reset(insert);
    sqlite3_bind_int64(insert, 1, *id);
    sqlite3_bind_int64(insert, 2, r.row.second);
    sqlite3_bind_int(insert, 3, r.row.millisecond);
    sqlite3_bind_int(insert, 4, r.row.utcOffset);
    sqlite3_bind_double(insert, 5, r.row.pressure);
    sqlite3_bind_double(insert, 6, r.row.temperature);
    sqlite3_bind_int(insert, 7, r.row.averagingCount);
    rc = sqlite3_step(insert);
    if (rc != SQLITE_DONE) return fail(rc, "writing a measurement");
    if (sqlite3_changes(db_) > 0) {
      ++outcome.added;
      batch_.Add(*id, r.row);
      added[*id].push_back(r.row);
    } else {
      ++outcome.alreadyThere;
    }
  }
  for (const auto& [summaries, statement] : {std::pair{&batch_.Hours(), &mergeHour_}, {&batch_.Days(), &mergeDay_}}) {
    for (const auto& [key, summary] : *summaries) {
      sqlite3_reset(statement->Get());
      BindSummary(statement->Get(), key.first, summary);
      rc = sqlite3_step(statement->Get());
      if (rc != SQLITE_DONE) return fail(rc, "writing a summary");
    }
  }
  for (auto& [id, rowsOfStation] : added) {
    if (!changes_.Update(*this, id, std::move(rowsOfStation))) return abandon();
  }
  sqlite3_reset(insert);
  rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "committing");
  if (walPages_ >= kBusyCheckpointPages) Idle();
  return outcome;
}

bool SqliteStore::OpenReader() {
  empty_ = false;
  const QByteArray file = QFile::encodeName(path_);
  struct stat st {};
  if (::stat(file.constData(), &st) != 0) {
    if (errno == ENOENT) {
      empty_ = true;
      return true;
    }
    return Fail(ProblemOfErrno(errno, ArchiveProblem::CannotOpen),
                path_ + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  int rc = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                           nullptr);
  if (rc != SQLITE_OK) {
    // A file this user may only read is read as it is.
    Close();
    rc = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                         nullptr);
  }
  if (rc != SQLITE_OK) {
    FailSqlite(rc, "opening the archive");
    Close();
    return false;
  }
  sqlite3_busy_timeout(db_, kReaderBusyMs);
  const auto schema = CheckSchema(false);
  // Long reads (a week of rows) straight from the mapped file.
  const QByteArray pragmas =
      "PRAGMA query_only=1; PRAGMA mmap_size=" + QByteArray::number(kReaderMapBytes) + "; PRAGMA cache_size=-16384";
  if (!schema || !Exec(pragmas.constData(), "opening the archive")) {
    Close();
    return false;
  }
  if (*schema == Schema::Empty) {
    Close();
    empty_ = true;
  }
  return true;
}

bool SqliteStore::EnsureCurrent() {
  error_ = {};
  if (role_ == StoreRole::Writer) return db_ != nullptr || Fail(ArchiveProblem::CannotOpen, "archive not open");
  struct stat st {};
  const bool exists = ::stat(QFile::encodeName(path_).constData(), &st) == 0;
  const bool same = db_ && exists && st.st_dev == device_ && st.st_ino == inode_;
  if (same || (empty_ && !exists)) return true;
  return Open();
}

bool SqliteStore::PrepareRead(Statement& statement, const char* sql) {
  if (statement.Ready()) {
    statement.Reset();
    return true;
  }
  const int rc = statement.Prepare(db_, sql);
  return rc == SQLITE_OK || FailSqlite(rc, "reading the archive");
}

std::optional<qint64> SqliteStore::StationIdForRead(const QString& station, bool* failed) {
  *failed = false;
  if (const auto it = stationIds_.find(station); it != stationIds_.end()) return it->second;
  Statement select;
  int rc = select.Prepare(db_, "SELECT id FROM station WHERE name = ?1");
  if (rc == SQLITE_OK) {
    BindText(select.Get(), 1, station);
    rc = sqlite3_step(select.Get());
  }
  if (rc == SQLITE_ROW) {
    const qint64 id = sqlite3_column_int64(select.Get(), 0);
    stationIds_.emplace(station, id);
    return id;
  }
  if (rc != SQLITE_DONE) {
    FailSqlite(rc, "reading the archive");
    *failed = true;
  }
  return std::nullopt;
}

bool SqliteStore::ScanRows(const QString& station, qint64 fromSecond, qint64 toSecond, const RowVisitor& visit) {
  if (!EnsureCurrent()) return false;
  if (empty_) return true;
  bool failed = false;
  const auto id = StationIdForRead(station, &failed);
  if (!id) return !failed;
  return ScanStationRows(*id, fromSecond, toSecond, visit);
}

std::optional<std::vector<Summary>> SqliteStore::HourSummaries(const QString& station, qint64 fromSecond,
                                                               qint64 toSecond) {
  return Summaries(hourSummaries_,
                   " FROM hour_summary WHERE station = ?1 AND hour_start >= ?2 AND hour_start < ?3"
                   " ORDER BY hour_start",
                   "hour_start", station, fromSecond, toSecond, (toSecond - fromSecond) / 3600 + 2);
}

std::optional<std::vector<Summary>> SqliteStore::DaySummaries(const QString& station, qint64 fromDay, qint64 toDay) {
  return Summaries(daySummaries_,
                   " FROM day_summary WHERE station = ?1 AND local_day >= ?2 AND local_day <= ?3"
                   " ORDER BY local_day",
                   "local_day", station, fromDay, toDay, toDay - fromDay + 1);
}

std::optional<std::vector<StoredDay>> SqliteStore::StoredDays(const QString& station, qint64 fromDay, qint64 toDay) {
  if (!EnsureCurrent()) return std::nullopt;
  std::vector<StoredDay> out;
  if (empty_) return out;
  bool failed = false;
  const auto id = StationIdForRead(station, &failed);
  if (!id) return failed ? std::nullopt : std::optional(out);
  if (!storedDays_.Ready()) {
    const QByteArray sql = QByteArray("SELECT local_day, ") + kSummarySelect + ", " + DayChangeColumns().join(", ") +
                           " FROM day_summary WHERE station = ?1 AND local_day >= ?2 AND local_day <= ?3"
                           " ORDER BY local_day";
    if (storedDays_.Prepare(db_, sql) != SQLITE_OK) {
      // An archive of version 1 not brought up to date yet: its days as
      // they are, none worked out.
      storedDays_.Finalize();
      const auto summaries = DaySummaries(station, fromDay, toDay);
      if (!summaries) return std::nullopt;
      out.reserve(summaries->size());
      for (const Summary& summary : *summaries) out.push_back({summary, {}});
      return out;
    }
  } else {
    storedDays_.Reset();
  }
  sqlite3_stmt* s = storedDays_.Get();
  sqlite3_bind_int64(s, 1, *id);
  sqlite3_bind_int64(s, 2, fromDay);
  sqlite3_bind_int64(s, 3, toDay);
  out.reserve(static_cast<size_t>(std::clamp<qint64>(toDay - fromDay + 1, 0, 1 << 20)));
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW)
    out.push_back({ReadSummary(s), ReadDayChanges(s, 1 + kSummaryValueColumns)});
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) {
    FailSqlite(rc, "reading the archive");
    return std::nullopt;
  }
  return out;
}

std::optional<std::vector<Summary>> SqliteStore::Summaries(Statement& statement, const char* fromWhere,
                                                           const char* keyColumn, const QString& station, qint64 from,
                                                           qint64 to, qint64 expected) {
  if (!EnsureCurrent()) return std::nullopt;
  std::vector<Summary> out;
  if (empty_) return out;
  bool failed = false;
  const auto id = StationIdForRead(station, &failed);
  if (!id) return failed ? std::nullopt : std::optional(out);
  const QByteArray sql = QByteArray("SELECT ") + keyColumn + ", " + kSummarySelect + fromWhere;
  if (!PrepareRead(statement, sql.constData())) return std::nullopt;
  out.reserve(static_cast<size_t>(std::clamp<qint64>(expected, 0, 1 << 20)));
  sqlite3_stmt* s = statement.Get();
  sqlite3_bind_int64(s, 1, *id);
  sqlite3_bind_int64(s, 2, from);
  sqlite3_bind_int64(s, 3, to);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) out.push_back(ReadSummary(s));
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) {
    FailSqlite(rc, "reading the archive");
    return std::nullopt;
  }
  return out;
}

std::optional<std::vector<qint64>> SqliteStore::Seconds(const QString& station, qint64 fromSecond, qint64 toSecond) {
  if (!EnsureCurrent()) return std::nullopt;
  std::vector<qint64> out;
  if (empty_) return out;
  bool failed = false;
  const auto id = StationIdForRead(station, &failed);
  if (!id) return failed ? std::nullopt : std::optional(out);
  if (!PrepareRead(seconds_,
                   "SELECT utc_second FROM reading WHERE station = ?1 AND utc_second >= ?2 AND utc_second < ?3"
                   " ORDER BY utc_second"))
    return std::nullopt;
  sqlite3_stmt* s = seconds_.Get();
  sqlite3_bind_int64(s, 1, *id);
  sqlite3_bind_int64(s, 2, fromSecond);
  sqlite3_bind_int64(s, 3, toSecond);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) out.push_back(sqlite3_column_int64(s, 0));
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) {
    FailSqlite(rc, "reading the archive");
    return std::nullopt;
  }
  return out;
}

std::optional<QStringList> SqliteStore::Stations() {
  if (!EnsureCurrent()) return std::nullopt;
  QStringList out;
  if (empty_) return out;
  if (!PrepareRead(stations_,
                   "SELECT name FROM station WHERE EXISTS (SELECT 1 FROM reading WHERE reading.station = station.id)"
                   " ORDER BY name"))
    return std::nullopt;
  sqlite3_stmt* s = stations_.Get();
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW)
    out.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_bytes(s, 0)));
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) {
    FailSqlite(rc, "reading the archive");
    return std::nullopt;
  }
  return out;
}

}  // namespace

QString DefaultArchivePath() {
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (!data.isEmpty() && QDir::isAbsolutePath(data)) return QDir::cleanPath(data) + "/kestrova/archive.sqlite";
  const QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty()) return {};
  return QDir::cleanPath(home) + "/.local/share/kestrova/archive.sqlite";
}

std::unique_ptr<ArchiveStore> OpenSqliteStore(const QString& path, StoreRole role) {
  return std::make_unique<SqliteStore>(path, role);
}

}  // namespace kestrova::archive
