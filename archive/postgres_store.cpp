#include "archive/postgres_store.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "archive/store_sql.h"

namespace kestrova::archive {
namespace {

// 2 keeps each day's first and last row and largest changes (DayChanges) and
// counts each station's writing transactions; a writer brings a version 1
// archive up to it.
constexpr int kSchemaVersion = 2;
// Days worked out per transaction when an archive is brought up to date.
constexpr int kFillDays = 16;
// The advisory lock the first writers make the tables under ("KSTA").
constexpr qint64 kSchemaLock = 0x4B535441;
constexpr auto kConnectTimeout = std::chrono::seconds(10);
// How long a statement's answer is waited for. A server that is stopped (its
// host still acknowledging) never answers and never closes: past this the
// connection is given up and the archive is unreachable, which the status
// says. A decade's statistics take well under this on any server that
// answers at all.
constexpr auto kAnswerTimeout = std::chrono::seconds(30);
constexpr int kScanChunk = 50000;
// Statements sent before their results are read: few enough that the
// results always fit the connection's buffers.
constexpr size_t kPipelineChunk = 1000;
constexpr char kSystemCertificates[] = "/etc/ssl/certs/ca-certificates.crt";

// Type ids of the parameters we send.
constexpr Oid kInt8 = 20;
constexpr Oid kText = 25;
constexpr Oid kFloat8 = 701;

QByteArrayList DayChangeColumnDefinitions() {
  QByteArrayList definitions;
  for (const QByteArray& c : DayChangeColumns())
    definitions.append(c + (c.endsWith("_at") || c.endsWith("_off") ? " bigint" : " double precision"));
  return definitions;
}

QByteArray SchemaSql() {
  const QByteArray summary = SummaryColumnsSql("double precision", "bigint");
  QByteArray upgrade = "ALTER TABLE kestrova_station ADD COLUMN IF NOT EXISTS writes bigint NOT NULL DEFAULT 0;";
  for (const QByteArray& definition : DayChangeColumnDefinitions())
    upgrade += "ALTER TABLE kestrova_day_summary ADD COLUMN IF NOT EXISTS " + definition + ";";
  return "CREATE TABLE IF NOT EXISTS kestrova_station (id bigserial PRIMARY KEY, name text NOT NULL UNIQUE);"
         "CREATE TABLE IF NOT EXISTS kestrova_reading (station bigint NOT NULL REFERENCES kestrova_station,"
         " utc_second bigint NOT NULL, millisecond integer NOT NULL, utc_offset integer NOT NULL,"
         " pressure double precision NOT NULL, temperature double precision NOT NULL, averaging integer NOT NULL,"
         " PRIMARY KEY (station, utc_second));"
         "CREATE TABLE IF NOT EXISTS kestrova_hour_summary (station bigint NOT NULL, hour_start bigint NOT NULL, " +
         summary +
         ", PRIMARY KEY (station, hour_start));"
         "CREATE TABLE IF NOT EXISTS kestrova_day_summary (station bigint NOT NULL, local_day bigint NOT NULL, " +
         summary +
         ", PRIMARY KEY (station, local_day));"
         "CREATE TABLE IF NOT EXISTS kestrova_schema (version integer NOT NULL);"
         "INSERT INTO kestrova_schema SELECT " +
         QByteArray::number(kSchemaVersion) + " WHERE NOT EXISTS (SELECT 1 FROM kestrova_schema);" + upgrade +
         "UPDATE kestrova_schema SET version = " + QByteArray::number(kSchemaVersion) + " WHERE version < " +
         QByteArray::number(kSchemaVersion) + ";";
}

const char kSummarySelect[] =
    "utc_offset, row_count, p_sum, p_min, p_min_at, p_min_off, p_max, p_max_at, p_max_off,"
    " t_sum, t_min, t_min_at, t_min_off, t_max, t_max_at, t_max_off";

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Parameters in the binary format.
class Params {
 public:
  Params& Int8(qint64 v) {
    QByteArray b(8, Qt::Uninitialized);
    qToBigEndian(v, b.data());
    return Add(std::move(b), kInt8);
  }
  Params& Float8(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    QByteArray b(8, Qt::Uninitialized);
    qToBigEndian(bits, b.data());
    return Add(std::move(b), kFloat8);
  }
  Params& Text(const QString& v) { return Add(v.toUtf8(), kText); }
  Params& Null(Oid type) {
    Add({}, type);
    lengths_.back() = 0;
    nulls_.back() = true;
    return *this;
  }

  int Count() const { return static_cast<int>(storage_.size()); }
  const Oid* Types() const { return types_.data(); }
  // Pointers into the storage: valid while nothing is added.
  void Finish() {
    values_.clear();
    for (size_t i = 0; i < storage_.size(); ++i) values_.push_back(nulls_[i] ? nullptr : storage_[i].constData());
  }
  const char* const* Values() const { return values_.data(); }
  const int* Lengths() const { return lengths_.data(); }
  const int* Formats() const { return formats_.data(); }

 private:
  Params& Add(QByteArray bytes, Oid type) {
    lengths_.push_back(static_cast<int>(bytes.size()));
    formats_.push_back(1);
    types_.push_back(type);
    storage_.push_back(std::move(bytes));
    nulls_.push_back(false);
    return *this;
  }
  std::vector<QByteArray> storage_;
  std::vector<bool> nulls_;
  std::vector<const char*> values_;
  std::vector<int> lengths_, formats_;
  std::vector<Oid> types_;
};

// Binary result values.
qint64 GetInt(const PGresult* r, int row, int column) {
  const char* v = PQgetvalue(r, row, column);
  switch (PQgetlength(r, row, column)) {
    case 2: return qFromBigEndian<qint16>(v);
    case 4: return qFromBigEndian<qint32>(v);
    case 8: return qFromBigEndian<qint64>(v);
    default: return 0;
  }
}

double GetDouble(const PGresult* r, int row, int column) {
  const quint64 bits = qFromBigEndian<quint64>(PQgetvalue(r, row, column));
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

QString GetText(const PGresult* r, int row, int column) {
  return QString::fromUtf8(PQgetvalue(r, row, column), PQgetlength(r, row, column));
}

Summary ReadSummary(const PGresult* r, int row) {
  Summary summary;
  int i = 0;
  summary.key = GetInt(r, row, i++);
  summary.utcOffset = static_cast<int>(GetInt(r, row, i++));
  summary.count = GetInt(r, row, i++);
  for (ValueSummary* v : {&summary.pressure, &summary.temperature}) {
    v->sum = GetDouble(r, row, i++);
    for (Extreme* e : {&v->min, &v->max}) {
      e->value = GetDouble(r, row, i++);
      e->atMs = GetInt(r, row, i++);
      e->atOffset = static_cast<int>(GetInt(r, row, i++));
    }
  }
  return summary;
}

void AddDayChanges(Params& p, const DayChanges& c) {
  for (const Extreme* e : {&c.first, &c.last}) p.Int8(e->atMs).Int8(e->atOffset);
  for (const QuantityChanges* q : {&c.pressure, &c.temperature}) {
    for (ChangeKind k : kAllChangeKinds) {
      if (!(*q)[k]) {
        for (int n = 0; n < 2; ++n) p.Null(kFloat8).Null(kInt8).Null(kInt8);
        continue;
      }
      for (const Extreme* e : {&(*q)[k]->from, &(*q)[k]->to}) p.Float8(e->value).Int8(e->atMs).Int8(e->atOffset);
    }
  }
}

// The DayChanges columns from column `i` on.
DayChanges ReadDayChanges(const PGresult* r, int row, int i) {
  DayChanges c;
  if (PQgetisnull(r, row, i)) return c;
  c.filled = true;
  for (Extreme* e : {&c.first, &c.last}) {
    e->atMs = GetInt(r, row, i++);
    e->atOffset = static_cast<int>(GetInt(r, row, i++));
  }
  for (QuantityChanges* q : {&c.pressure, &c.temperature}) {
    for (ChangeKind k : kAllChangeKinds) {
      if (!PQgetisnull(r, row, i)) {
        ValueChange& v = (*q)[k].emplace();
        for (Extreme* e : {&v.from, &v.to}) {
          e->value = GetDouble(r, row, i);
          e->atMs = GetInt(r, row, i + 1);
          e->atOffset = static_cast<int>(GetInt(r, row, i + 2));
          i += 3;
        }
      } else {
        i += 6;
      }
    }
  }
  return c;
}

ArchiveProblem ProblemOfState(const QByteArray& state) {
  if (state.startsWith("28") || state == "42501") return ArchiveProblem::Refused;
  if (state == "53100") return ArchiveProblem::DiskFull;
  if (state == "25006") return ArchiveProblem::ReadOnly;
  if (state == "3D000") return ArchiveProblem::CannotOpen;
  if (state.startsWith("08") || state.startsWith("57P")) return ArchiveProblem::Unreachable;
  if (state == "40001" || state == "40P01" || state == "55P03") return ArchiveProblem::Locked;
  if (state.startsWith("XX00")) return ArchiveProblem::Damaged;
  return ArchiveProblem::Failed;
}

// A connection that failed before any statement has no SQLSTATE: its words tell.
ArchiveProblem ProblemOfConnectMessage(const QString& message) {
  if (message.contains(QLatin1String("authentication failed")) || message.contains(QLatin1String("pg_hba.conf")) ||
      (message.contains(QLatin1String("role \"")) && message.contains(QLatin1String("does not exist"))))
    return ArchiveProblem::Refused;
  if (message.contains(QLatin1String("database \"")) && message.contains(QLatin1String("does not exist")))
    return ArchiveProblem::CannotOpen;
  return ArchiveProblem::Unreachable;
}

class PostgresStore final : public ArchiveStore, private DayChangeAccess {
 public:
  PostgresStore(ArchiveSettings settings, StoreRole role) : settings_(std::move(settings)), role_(role) {}
  ~PostgresStore() override { Close(); }

  bool Open() override;
  const StoreError& Error() const override { return error_; }
  void Interrupt() override;
  std::optional<WriteOutcome> Write(std::span<const StationRow> rows) override;
  bool ScanRows(const QString& station, qint64 fromSecond, qint64 toSecond, const RowVisitor& visit) override;
  std::optional<std::vector<Summary>> HourSummaries(const QString& station, qint64 fromSecond,
                                                    qint64 toSecond) override;
  std::optional<std::vector<Summary>> DaySummaries(const QString& station, qint64 fromDay, qint64 toDay) override;
  std::optional<std::vector<StoredDay>> StoredDays(const QString& station, qint64 fromDay, qint64 toDay) override;
  std::optional<std::vector<qint64>> Seconds(const QString& station, qint64 fromSecond, qint64 toSecond) override;
  std::optional<QStringList> Stations() override;

 private:
  // DayChangeAccess, for the writer inside its transaction.
  bool ScanStationRows(qint64 stationId, qint64 fromSecond, qint64 toSecond,
                       const std::function<void(const StoredRow&)>& visit) override;
  std::optional<std::optional<qint64>> LastRowMs(qint64 stationId) override;
  std::optional<std::map<qint64, StoredCount>> LoadDayChanges(qint64 stationId, qint64 fromDay, qint64 toDay) override;
  bool SaveDayChanges(qint64 stationId, const std::map<qint64, DayChanges>& days) override;
  std::optional<qint64> CountWrite(qint64 stationId) override;
  // Works out the days an archive of version 1 had, a few per transaction;
  // interrupted, it goes on at the next open.
  bool FillDays();

  bool Connect();
  bool WaitForSocket(PostgresPollingStatusType wanted, std::chrono::steady_clock::time_point deadline);
  // Sends what is queued and waits, up to kAnswerTimeout or until
  // Interrupt(), until the next result can be taken without blocking. False
  // (error set, the connection closed) when the bound is hit or the
  // connection broke.
  bool AwaitAnswer(const char* what);
  // PQgetResult after AwaitAnswer; nullptr (error set) when the wait failed
  // or the results of the statement have all been taken.
  Result NextResult(const char* what, bool* waitFailed);
  // The last result of a statement sent (PQexec's answer: the first error,
  // otherwise the last result); nullptr with the error set.
  Result Collect(bool sent, const char* what);
  bool MakeSchema();
  bool CheckSchema();
  bool Prepare(const char* name, const QByteArray& sql, const std::vector<Oid>& types);
  void Close();
  bool Fail(ArchiveProblem problem, const QString& detail);
  bool FailResult(const PGresult* result, const char* what);
  // A statement; nullptr (error set) when it did not succeed.
  Result Exec(const char* sql, const char* what);
  Result ExecPrepared(const char* name, Params& params, const char* what);
  Result Query(const QByteArray& sql, Params& params, const char* what);
  // Runs the prepared `statement` once for each of `params`, in pipelines of
  // kPipelineChunk statements (one round trip each, not one per row), and
  // hands each result to `each` in order. False (error set) at the first
  // failure.
  bool Pipeline(const char* statement, std::vector<Params>& params,
                const std::function<void(size_t index, const PGresult* result)>& each, const char* what);
  // Reconnects a reader whose connection broke; true with `empty_` when the
  // tables are not there yet.
  bool EnsureConnected();
  std::optional<qint64> StationIdForWrite(const QString& station);
  std::optional<qint64> StationIdForRead(const QString& station, bool* failed);
  std::optional<std::vector<Summary>> Summaries(const char* table, const char* key, const QString& station, qint64 from,
                                                qint64 to, bool inclusiveEnd);

  ArchiveSettings settings_;
  StoreRole role_;
  PGconn* conn_ = nullptr;
  StoreError error_;
  bool empty_ = false;
  std::unordered_map<QString, qint64> stationIds_;
  SummaryBatch batch_;
  DayChangeKeeper changes_;

  // Set by Interrupt() from another thread; every wait watches it.
  std::atomic<bool> interrupted_{false};
};

bool PostgresStore::Fail(ArchiveProblem problem, const QString& detail) {
  error_ = {problem, detail};
  return false;
}

bool PostgresStore::FailResult(const PGresult* result, const char* what) {
  const QByteArray state = result ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QByteArray();
  const char* message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn_);
  const QString detail = QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromUtf8(message).trimmed();
  ArchiveProblem problem = ProblemOfState(state);
  if (state.isEmpty() || (conn_ && PQstatus(conn_) == CONNECTION_BAD)) {
    if (problem == ArchiveProblem::Failed) problem = ArchiveProblem::Unreachable;
  }
  if (interrupted_) problem = ArchiveProblem::Unreachable;
  return Fail(problem, detail);
}

// Only a flag: the waits below watch it and give the connection up. A cancel
// request would itself wait for a server that may not answer.
void PostgresStore::Interrupt() { interrupted_ = true; }

void PostgresStore::Close() {
  // The connection does not block (PQsetnonblocking): the goodbye is not
  // waited for.
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
  stationIds_.clear();
  changes_.Forget();
}

bool PostgresStore::WaitForSocket(PostgresPollingStatusType wanted, std::chrono::steady_clock::time_point deadline) {
  while (!interrupted_) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const short events = wanted == PGRES_POLLING_READING   ? POLLIN
                         : wanted == PGRES_POLLING_WRITING ? POLLOUT
                                                           : POLLIN | POLLOUT;
    pollfd fd{PQsocket(conn_), events, 0};
    const int n = ::poll(&fd, 1, static_cast<int>(std::min<qint64>(left.count(), 100)));
    if (n != 0) return true;  // ready, or an error that PQconnectPoll will tell
  }
  return false;
}

bool PostgresStore::Connect() {
  // Every setting goes as a value of its own keyword.
  std::vector<std::pair<const char*, QByteArray>> options;
  if (!settings_.host.isEmpty()) options.emplace_back("host", settings_.host.toUtf8());
  options.emplace_back("port", QByteArray::number(settings_.port));
  options.emplace_back("dbname", settings_.database.toUtf8());
  if (!settings_.user.isEmpty()) options.emplace_back("user", settings_.user.toUtf8());
  if (!settings_.password.isEmpty()) options.emplace_back("password", settings_.password.toUtf8());
  if (settings_.tls) {
    options.emplace_back("sslmode", "verify-full");
    const QString own = QDir::homePath() + QStringLiteral("/.postgresql/root.crt");
    if (!QFileInfo::exists(own)) options.emplace_back("sslrootcert", kSystemCertificates);
  } else {
    options.emplace_back("sslmode", "prefer");
  }
  options.emplace_back("application_name", "kestrova");
  options.emplace_back("client_encoding", "UTF8");
  options.emplace_back("keepalives", "1");
  options.emplace_back("keepalives_idle", "10");
  options.emplace_back("keepalives_interval", "5");
  options.emplace_back("keepalives_count", "3");
  options.emplace_back("tcp_user_timeout", "30000");
  std::vector<const char*> keywords, values;
  for (const auto& [keyword, value] : options) {
    keywords.push_back(keyword);
    values.push_back(value.constData());
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);

  conn_ = PQconnectStartParams(keywords.data(), values.data(), 0);
  if (!conn_) return Fail(ArchiveProblem::Failed, QStringLiteral("out of memory"));
  const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
  PostgresPollingStatusType state = PQstatus(conn_) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
  while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
    if (!WaitForSocket(state, deadline)) {
      const QString why = interrupted_ ? QStringLiteral("given up") : QStringLiteral("no answer in time");
      Close();
      return Fail(ArchiveProblem::Unreachable, QStringLiteral("connecting: ") + why);
    }
    state = PQconnectPoll(conn_);
  }
  if (state == PGRES_POLLING_FAILED) {
    const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    Close();
    return Fail(ProblemOfConnectMessage(message), QStringLiteral("connecting: ") + message);
  }
  // The server's notices ("already exists, skipping") are not ours to show.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
  // Nothing sent or received may block: every wait is the poll below, bounded.
  if (PQsetnonblocking(conn_, 1) != 0) {
    const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    Close();
    return Fail(ArchiveProblem::Failed, QStringLiteral("connecting: ") + message);
  }
  return true;
}

bool PostgresStore::AwaitAnswer(const char* what) {
  if (!conn_) return Fail(ArchiveProblem::Unreachable, QString::fromUtf8(what) + QStringLiteral(": not connected"));
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
  auto giveUp = [&] {
    const QString why = interrupted_
                            ? QStringLiteral("given up")
                            : QStringLiteral("the server did not answer in %1 s")
                                  .arg(std::chrono::duration_cast<std::chrono::seconds>(kAnswerTimeout).count());
    Close();
    return Fail(ArchiveProblem::Unreachable, QString::fromUtf8(what) + QStringLiteral(": ") + why);
  };
  // What is queued goes out first; the server's answers are read meanwhile
  // (it may not read on while its own sends wait).
  for (;;) {
    const int flushed = PQflush(conn_);
    if (flushed == 0) break;
    if (flushed < 0) return FailResult(nullptr, what);
    if (!WaitForSocket(PGRES_POLLING_ACTIVE, deadline)) return giveUp();
    if (PQconsumeInput(conn_) == 0) return FailResult(nullptr, what);
  }
  while (PQisBusy(conn_)) {
    if (!WaitForSocket(PGRES_POLLING_READING, deadline)) return giveUp();
    if (PQconsumeInput(conn_) == 0) return FailResult(nullptr, what);
  }
  return true;
}

Result PostgresStore::NextResult(const char* what, bool* waitFailed) {
  *waitFailed = !AwaitAnswer(what);
  if (*waitFailed) return nullptr;
  return Result(PQgetResult(conn_));
}

Result PostgresStore::Collect(bool sent, const char* what) {
  if (!sent) {
    FailResult(nullptr, what);
    return nullptr;
  }
  Result kept;
  for (;;) {
    bool waitFailed = false;
    Result r = NextResult(what, &waitFailed);
    if (waitFailed) return nullptr;
    if (!r) break;
    const ExecStatusType status = PQresultStatus(r.get());
    const bool failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
    const bool keptFailed =
        kept && PQresultStatus(kept.get()) != PGRES_COMMAND_OK && PQresultStatus(kept.get()) != PGRES_TUPLES_OK;
    if (!keptFailed || failed) kept = std::move(r);
    if (PQstatus(conn_) == CONNECTION_BAD) break;
  }
  const ExecStatusType status = kept ? PQresultStatus(kept.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return kept;
  FailResult(kept.get(), what);
  return nullptr;
}

Result PostgresStore::Exec(const char* sql, const char* what) {
  if (!conn_) return Collect(false, what);
  return Collect(PQsendQuery(conn_, sql) == 1, what);
}

Result PostgresStore::ExecPrepared(const char* name, Params& params, const char* what) {
  params.Finish();
  if (!conn_) return Collect(false, what);
  return Collect(
      PQsendQueryPrepared(conn_, name, params.Count(), params.Values(), params.Lengths(), params.Formats(), 1) == 1,
      what);
}

Result PostgresStore::Query(const QByteArray& sql, Params& params, const char* what) {
  params.Finish();
  if (!conn_) return Collect(false, what);
  return Collect(PQsendQueryParams(conn_, sql.constData(), params.Count(), params.Types(), params.Values(),
                                   params.Lengths(), params.Formats(), 1) == 1,
                 what);
}

bool PostgresStore::Pipeline(const char* statement, std::vector<Params>& params,
                             const std::function<void(size_t, const PGresult*)>& each, const char* what) {
  for (size_t at = 0; at < params.size(); at += kPipelineChunk) {
    const size_t end = std::min(at + kPipelineChunk, params.size());
    if (PQenterPipelineMode(conn_) != 1) return FailResult(nullptr, what);
    bool sent = true;
    for (size_t i = at; i < end && sent; ++i) {
      params[i].Finish();
      sent = PQsendQueryPrepared(conn_, statement, params[i].Count(), params[i].Values(), params[i].Lengths(),
                                 params[i].Formats(), 1) == 1;
    }
    if (!sent || PQpipelineSync(conn_) != 1) return FailResult(nullptr, what);
    bool ok = true;
    bool waitFailed = false;
    for (size_t i = at; i < end; ++i) {
      Result r = NextResult(what, &waitFailed);
      if (waitFailed) return false;
      if (!r) return ok ? FailResult(nullptr, what) : false;  // the connection broke
      if (ok && PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        ok = FailResult(r.get(), what);  // the rest of the pipeline is aborted
      } else if (ok) {
        each(i, r.get());
      }
      if (NextResult(what, &waitFailed); waitFailed) return false;  // the end of this statement's results
    }
    Result sync = NextResult(what, &waitFailed);
    if (waitFailed) return false;
    if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || PQexitPipelineMode(conn_) != 1) {
      return ok ? FailResult(sync.get(), what) : false;
    }
    if (!ok) return false;
  }
  return true;
}

bool PostgresStore::Prepare(const char* name, const QByteArray& sql, const std::vector<Oid>& types) {
  const char* what = "preparing the archive's statements";
  return Collect(
             conn_ && PQsendPrepare(conn_, name, sql.constData(), static_cast<int>(types.size()), types.data()) == 1,
             what) != nullptr;
}

// "UPDATE ... SET first_at = $3, ..." for the DayChanges columns from $3 on.
QByteArray SaveDaySql() {
  QByteArrayList assignments;
  int i = 3;
  for (const QByteArray& c : DayChangeColumns()) assignments.append(c + " = $" + QByteArray::number(i++));
  return "UPDATE kestrova_day_summary SET " + assignments.join(", ") + " WHERE station = $1 AND local_day = $2";
}

bool PostgresStore::MakeSchema() {
  const QByteArray sql =
      "BEGIN; SELECT pg_advisory_xact_lock(" + QByteArray::number(kSchemaLock) + ");" + SchemaSql() + "COMMIT;";
  if (!Exec(sql.constData(), "making the archive's tables")) {
    const StoreError failed = error_;
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) Exec("ROLLBACK", "making the archive's tables");
    error_ = failed;
    return false;
  }
  return true;
}

// Sets `empty_` when the tables are not there (a reader before any writer).
bool PostgresStore::CheckSchema() {
  Result present = Exec("SELECT to_regclass('kestrova_schema') IS NOT NULL", "reading the archive");
  if (!present) return false;
  if (*PQgetvalue(present.get(), 0, 0) != 't') {
    empty_ = true;
    return true;
  }
  Result version = Exec("SELECT max(version) FROM kestrova_schema", "reading the archive");
  if (!version) return false;
  const int v = QByteArray(PQgetvalue(version.get(), 0, 0)).toInt();
  if (v > kSchemaVersion) return Fail(ArchiveProblem::NewerVersion, QStringLiteral("archive version %1").arg(v));
  return true;
}

bool PostgresStore::Open() {
  Close();
  error_ = {};
  empty_ = false;
  if (interrupted_) return Fail(ArchiveProblem::Unreachable, QStringLiteral("given up"));
  if (!Connect()) return false;
  bool ok = true;
  if (role_ == StoreRole::Writer) {
    std::vector<Oid> summaryTypes{kInt8, kInt8, kInt8, kInt8};
    for (int i = 0; i < 2; ++i)
      summaryTypes.insert(summaryTypes.end(), {kFloat8, kFloat8, kInt8, kInt8, kFloat8, kInt8, kInt8});
    ok = MakeSchema() && CheckSchema() &&
         Prepare("insert_station", "INSERT INTO kestrova_station (name) VALUES ($1) ON CONFLICT DO NOTHING", {kText}) &&
         Prepare("select_station", "SELECT id FROM kestrova_station WHERE name = $1", {kText}) &&
         Prepare("insert_row",
                 "INSERT INTO kestrova_reading (station, utc_second, millisecond, utc_offset, pressure, temperature,"
                 " averaging) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING",
                 {kInt8, kInt8, kInt8, kInt8, kFloat8, kFloat8, kInt8}) &&
         Prepare("merge_hour", SummaryMergeSql("kestrova_hour_summary", "hour_start", '$'), summaryTypes) &&
         Prepare("merge_day", SummaryMergeSql("kestrova_day_summary", "local_day", '$'), summaryTypes) &&
         Prepare("save_day", SaveDaySql(), {}) && FillDays();
  } else {
    ok = CheckSchema();
  }
  if (!ok) Close();
  return ok;
}

bool PostgresStore::FillDays() {
  while (!interrupted_) {
    if (!Exec("BEGIN", "bringing the archive up to date")) return false;
    Result pending = Exec(
        "SELECT station, local_day FROM kestrova_day_summary WHERE first_at IS NULL ORDER BY station, local_day "
        "LIMIT " +
            QByteArray::number(kFillDays),
        "bringing the archive up to date");
    std::map<qint64, std::vector<qint64>> days;
    for (int i = 0; pending && i < PQntuples(pending.get()); ++i)
      days[QByteArray(PQgetvalue(pending.get(), i, 0)).toLongLong()].push_back(
          QByteArray(PQgetvalue(pending.get(), i, 1)).toLongLong());
    bool ok = pending != nullptr;
    for (const auto& [station, list] : days) ok = ok && DayChangeKeeper::Fill(*this, station, list);
    if (!ok || !Exec("COMMIT", "bringing the archive up to date")) {
      PQclear(PQexec(conn_, "ROLLBACK"));
      return false;
    }
    if (days.empty()) return true;
  }
  return true;
}

bool PostgresStore::ScanStationRows(qint64 stationId, qint64 fromSecond, qint64 toSecond,
                                    const std::function<void(const StoredRow&)>& visit) {
  // In chunks, so that a decade does not sit in memory at once.
  qint64 from = fromSecond;
  while (true) {
    Params p;
    p.Int8(stationId).Int8(from).Int8(toSecond);
    Result r = Query(
        "SELECT utc_second, millisecond, utc_offset, pressure, temperature, averaging FROM kestrova_reading"
        " WHERE station = $1 AND utc_second >= $2 AND utc_second < $3 ORDER BY utc_second LIMIT " +
            QByteArray::number(kScanChunk),
        p, "reading the archive");
    if (!r) return false;
    const int n = PQntuples(r.get());
    StoredRow row;
    for (int i = 0; i < n; ++i) {
      row.second = GetInt(r.get(), i, 0);
      row.millisecond = static_cast<int>(GetInt(r.get(), i, 1));
      row.utcOffset = static_cast<int>(GetInt(r.get(), i, 2));
      row.pressure = GetDouble(r.get(), i, 3);
      row.temperature = GetDouble(r.get(), i, 4);
      row.averagingCount = static_cast<int>(GetInt(r.get(), i, 5));
      visit(row);
    }
    if (n < kScanChunk) return true;
    from = row.second + 1;
  }
}

std::optional<std::optional<qint64>> PostgresStore::LastRowMs(qint64 stationId) {
  Params p;
  p.Int8(stationId);
  Result r =
      Query("SELECT utc_second, millisecond FROM kestrova_reading WHERE station = $1 ORDER BY utc_second DESC LIMIT 1",
            p, "writing a summary");
  if (!r) return std::nullopt;
  std::optional<qint64> last;
  if (PQntuples(r.get()) == 1) last = GetInt(r.get(), 0, 0) * 1000 + GetInt(r.get(), 0, 1);
  return last;
}

std::optional<std::map<qint64, DayChangeAccess::StoredCount>> PostgresStore::LoadDayChanges(qint64 stationId,
                                                                                            qint64 fromDay,
                                                                                            qint64 toDay) {
  Params p;
  p.Int8(stationId).Int8(fromDay).Int8(toDay);
  Result r = Query("SELECT local_day, row_count, " + DayChangeColumns().join(", ") +
                       " FROM kestrova_day_summary WHERE station = $1 AND local_day >= $2 AND local_day <= $3",
                   p, "writing a summary");
  if (!r) return std::nullopt;
  std::map<qint64, StoredCount> out;
  for (int i = 0; i < PQntuples(r.get()); ++i)
    out[GetInt(r.get(), i, 0)] = {GetInt(r.get(), i, 1), ReadDayChanges(r.get(), i, 2)};
  return out;
}

bool PostgresStore::SaveDayChanges(qint64 stationId, const std::map<qint64, DayChanges>& days) {
  std::vector<Params> saves;
  saves.reserve(days.size());
  for (const auto& [day, changes] : days) {
    Params& p = saves.emplace_back();
    p.Int8(stationId).Int8(day);
    AddDayChanges(p, changes);
  }
  return Pipeline(
      "save_day", saves, [](size_t, const PGresult*) {}, "writing a summary");
}

std::optional<qint64> PostgresStore::CountWrite(qint64 stationId) {
  Params p;
  p.Int8(stationId);
  Result r =
      Query("UPDATE kestrova_station SET writes = writes + 1 WHERE id = $1 RETURNING writes", p, "writing a summary");
  if (!r || PQntuples(r.get()) != 1) {
    if (r) Fail(ArchiveProblem::Failed, QStringLiteral("writing a summary: the station is gone"));
    return std::nullopt;
  }
  return GetInt(r.get(), 0, 0);
}

bool PostgresStore::EnsureConnected() {
  error_ = {};
  if (conn_ && PQstatus(conn_) == CONNECTION_OK) {
    if (!empty_) return true;
    empty_ = false;
    return CheckSchema();  // made by a writer meanwhile?
  }
  if (role_ == StoreRole::Writer) return Fail(ArchiveProblem::Unreachable, QStringLiteral("not connected"));
  return Open();
}

std::optional<qint64> PostgresStore::StationIdForWrite(const QString& station) {
  if (const auto it = stationIds_.find(station); it != stationIds_.end()) return it->second;
  Params p;
  p.Text(station);
  if (!ExecPrepared("insert_station", p, "adding the station")) return std::nullopt;
  Result r = ExecPrepared("select_station", p, "adding the station");
  if (!r) return std::nullopt;
  if (PQntuples(r.get()) != 1) {
    Fail(ArchiveProblem::Failed, QStringLiteral("adding the station: not found after adding"));
    return std::nullopt;
  }
  const qint64 id = GetInt(r.get(), 0, 0);
  stationIds_.emplace(station, id);
  return id;
}

std::optional<WriteOutcome> PostgresStore::Write(std::span<const StationRow> rows) {
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    Fail(ArchiveProblem::Unreachable, QStringLiteral("not connected"));
    return std::nullopt;
  }
  auto abandon = [&]() -> std::optional<WriteOutcome> {
    const StoreError failed = error_;
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) {
      if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) {
        // What is left of the pipeline, each result waited for within the bound.
        bool waitFailed = false;
        for (int ends = 0; conn_ && ends < 2 && !waitFailed;) {
          Result r = NextResult("writing", &waitFailed);
          if (r && PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC) break;
          ends = r ? 0 : ends + 1;
        }
        if (conn_) PQexitPipelineMode(conn_);
      }
      if (conn_ && PQstatus(conn_) == CONNECTION_OK) Exec("ROLLBACK", "writing");
    }
    error_ = failed;
    stationIds_.clear();
    changes_.Forget();
    return std::nullopt;
  };
  WriteOutcome outcome;
  batch_.Clear();
  std::map<qint64, std::vector<StoredRow>> added;  // per station id
  if (!Exec("BEGIN", "starting to write")) return abandon();

  std::vector<qint64> ids;
  std::vector<Params> inserts(rows.size());
  ids.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const StationRow& r = rows[i];
    const auto id = StationIdForWrite(r.station);
    if (!id) return abandon();
    ids.push_back(*id);
    inserts[i]
        .Int8(*id)
        .Int8(r.row.second)
        .Int8(r.row.millisecond)
        .Int8(r.row.utcOffset)
        .Float8(r.row.pressure)
        .Float8(r.row.temperature)
        .Int8(r.row.averagingCount);
  }
  const bool inserted = Pipeline(
      "insert_row", inserts,
      [&](size_t i, const PGresult* result) {
        if (std::strcmp(PQcmdTuples(const_cast<PGresult*>(result)), "1") == 0) {
          ++outcome.added;
          batch_.Add(ids[i], rows[i].row);
          added[ids[i]].push_back(rows[i].row);
        } else {
          ++outcome.alreadyThere;
        }
      },
      "writing a measurement");
  if (!inserted) return abandon();

  for (const auto& [summaries, statement] : {std::pair{&batch_.Hours(), "merge_hour"}, {&batch_.Days(), "merge_day"}}) {
    std::vector<Params> merges;
    merges.reserve(summaries->size());
    for (const auto& [key, summary] : *summaries) {
      Params& p = merges.emplace_back();
      p.Int8(key.first).Int8(summary.key).Int8(summary.utcOffset).Int8(summary.count);
      for (const ValueSummary* v : {&summary.pressure, &summary.temperature}) {
        p.Float8(v->sum);
        for (const Extreme* e : {&v->min, &v->max}) p.Float8(e->value).Int8(e->atMs).Int8(e->atOffset);
      }
    }
    if (!Pipeline(
            statement, merges, [](size_t, const PGresult*) {}, "writing a summary"))
      return abandon();
  }
  for (auto& [id, rowsOfStation] : added) {
    if (!changes_.Update(*this, id, std::move(rowsOfStation))) return abandon();
  }
  if (!Exec("COMMIT", "committing")) return abandon();
  return outcome;
}

std::optional<qint64> PostgresStore::StationIdForRead(const QString& station, bool* failed) {
  *failed = false;
  if (const auto it = stationIds_.find(station); it != stationIds_.end()) return it->second;
  Params p;
  p.Text(station);
  Result r = Query("SELECT id FROM kestrova_station WHERE name = $1", p, "reading the archive");
  if (!r) {
    *failed = true;
    return std::nullopt;
  }
  if (PQntuples(r.get()) == 0) return std::nullopt;
  const qint64 id = GetInt(r.get(), 0, 0);
  stationIds_.emplace(station, id);
  return id;
}

bool PostgresStore::ScanRows(const QString& station, qint64 fromSecond, qint64 toSecond, const RowVisitor& visit) {
  if (!EnsureConnected()) return false;
  if (empty_) return true;
  bool failed = false;
  const auto id = StationIdForRead(station, &failed);
  if (!id) return !failed;
  return ScanStationRows(*id, fromSecond, toSecond, visit);
}

std::optional<std::vector<StoredDay>> PostgresStore::StoredDays(const QString& station, qint64 fromDay, qint64 toDay) {
  if (!EnsureConnected()) return std::nullopt;
  std::vector<StoredDay> out;
  if (empty_) return out;
  bool failed = false;
  const auto id = StationIdForRead(station, &failed);
  if (!id) return failed ? std::nullopt : std::optional(out);
  Params p;
  p.Int8(*id).Int8(fromDay).Int8(toDay);
  Result r = Query(QByteArray("SELECT local_day, ") + kSummarySelect + ", " + DayChangeColumns().join(", ") +
                       " FROM kestrova_day_summary WHERE station = $1 AND local_day >= $2 AND local_day <= $3"
                       " ORDER BY local_day",
                   p, "reading the archive");
  if (!r) {
    // An archive of version 1 not brought up to date yet: its days as they
    // are, none worked out.
    const auto summaries = DaySummaries(station, fromDay, toDay);
    if (!summaries) return std::nullopt;
    for (const Summary& summary : *summaries) out.push_back({summary, {}});
    return out;
  }
  const int n = PQntuples(r.get());
  out.reserve(n);
  for (int i = 0; i < n; ++i)
    out.push_back({ReadSummary(r.get(), i), ReadDayChanges(r.get(), i, 1 + kSummaryValueColumns)});
  return out;
}

std::optional<std::vector<Summary>> PostgresStore::Summaries(const char* table, const char* key, const QString& station,
                                                             qint64 from, qint64 to, bool inclusiveEnd) {
  if (!EnsureConnected()) return std::nullopt;
  std::vector<Summary> out;
  if (empty_) return out;
  bool failed = false;
  const auto id = StationIdForRead(station, &failed);
  if (!id) return failed ? std::nullopt : std::optional(out);
  Params p;
  p.Int8(*id).Int8(from).Int8(to);
  const QByteArray k(key);
  Result r = Query("SELECT " + k + ", " + kSummarySelect + " FROM " + table + " WHERE station = $1 AND " + k +
                       " >= $2 AND " + k + (inclusiveEnd ? " <= $3" : " < $3") + " ORDER BY " + k,
                   p, "reading the archive");
  if (!r) return std::nullopt;
  const int n = PQntuples(r.get());
  out.reserve(n);
  for (int i = 0; i < n; ++i) out.push_back(ReadSummary(r.get(), i));
  return out;
}

std::optional<std::vector<Summary>> PostgresStore::HourSummaries(const QString& station, qint64 fromSecond,
                                                                 qint64 toSecond) {
  return Summaries("kestrova_hour_summary", "hour_start", station, fromSecond, toSecond, false);
}

std::optional<std::vector<Summary>> PostgresStore::DaySummaries(const QString& station, qint64 fromDay, qint64 toDay) {
  return Summaries("kestrova_day_summary", "local_day", station, fromDay, toDay, true);
}

std::optional<std::vector<qint64>> PostgresStore::Seconds(const QString& station, qint64 fromSecond, qint64 toSecond) {
  if (!EnsureConnected()) return std::nullopt;
  std::vector<qint64> out;
  if (empty_) return out;
  bool failed = false;
  const auto id = StationIdForRead(station, &failed);
  if (!id) return failed ? std::nullopt : std::optional(out);
  Params p;
  p.Int8(*id).Int8(fromSecond).Int8(toSecond);
  Result r = Query(
      "SELECT utc_second FROM kestrova_reading WHERE station = $1 AND utc_second >= $2 AND utc_second < $3"
      " ORDER BY utc_second",
      p, "reading the archive");
  if (!r) return std::nullopt;
  const int n = PQntuples(r.get());
  out.reserve(n);
  for (int i = 0; i < n; ++i) out.push_back(GetInt(r.get(), i, 0));
  return out;
}

std::optional<QStringList> PostgresStore::Stations() {
  if (!EnsureConnected()) return std::nullopt;
  QStringList out;
  if (empty_) return out;
  Params none;
  Result r = Query(
      "SELECT s.name FROM kestrova_station s WHERE EXISTS"
      " (SELECT 1 FROM kestrova_reading r WHERE r.station = s.id) ORDER BY s.name",
      none, "reading the archive");
  if (!r) return std::nullopt;
  for (int i = 0; i < PQntuples(r.get()); ++i) out.append(GetText(r.get(), i, 0));
  return out;
}

}  // namespace

std::unique_ptr<ArchiveStore> OpenPostgresStore(const ArchiveSettings& settings, StoreRole role) {
  return std::make_unique<PostgresStore>(settings, role);
}

}  // namespace kestrova::archive
