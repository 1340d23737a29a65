#include "station/core/archive_link.h"

#include <QFile>

#include "formats/journal/journal_reader.h"
#include "language/language.h"
#include "platform/log/log.h"
#include "station/journal/day_journal.h"

namespace kestrova::station {

namespace {

// Missing rows handed to the writer per day and run before the journal is
// left for the next midnight or start.
constexpr int kHandOverRounds = 3;
constexpr std::chrono::milliseconds kLastRowsWait{3000};

}  // namespace

// What a check found: the journal's rows that the archive lacks.
struct ArchiveLink::CheckResult {
  bool read = false;      // the journal was read (or there is none)
  bool archiveOk = true;  // the archive answered
  QString error;
  std::vector<measurement::Measurement> missing;
};

ArchiveLink::ArchiveLink(const archive::StationRecord& record, QString journalFolder,
                         std::function<bool(const QDate&)> retire, QObject* parent)
    : QObject(parent), record_(record), journalFolder_(std::move(journalFolder)), retire_(std::move(retire)) {
  qRegisterMetaType<archive::ArchiveStatus>();
  connect(&record_, &archive::StationRecord::changed, this, [this] {
    if (started_) Open();
  });
}

ArchiveLink::~ArchiveLink() {
  // The checks first: none of them may outlive the writer they hand rows to.
  queries_.reset();
  // The end of the run: an archive that works gets the last rows now rather
  // than from the journal at the next start.
  if (writer_ && writer_->Status().Ok()) writer_->WaitUntilArchived(kLastRowsWait);
  writer_.reset();
}

void ArchiveLink::Start() {
  if (started_) return;
  started_ = true;
  Open();
}

void ArchiveLink::Open() {
  if (!record_.Known() || (writer_ && recordChanges_ == record_.Changes())) return;
  recordChanges_ = record_.Changes();
  identity_ = record_.Identity();
  // Rows queued for the archive left behind are in the journal: the journals
  // fed so far are fed again into the archive now named.
  queries_.reset();
  writer_.reset();
  ++generation_;
  writer_ = std::make_unique<archive::ArchiveWriter>(record_.Stores());
  connect(writer_.get(), &archive::ArchiveWriter::statusChanged, this, &ArchiveLink::WriterStatus);
  connect(writer_.get(), &archive::ArchiveWriter::archived, this, &ArchiveLink::WriterArchived);
  queries_ = std::make_unique<archive::ArchiveQueries>(record_.Stores());
  const std::map<QDate, bool> pending = [this] {
    std::map<QDate, bool> again = checking_;
    for (const auto& [day, retire] : waitingForWriter_) again[day] = again[day] || retire;
    for (const auto& [day, retire] : waitingForArchive_) again[day] = again[day] || retire;
    for (const QDate& day : fed_) again.emplace(day, false);
    return again;
  }();
  checking_.clear();
  waitingForWriter_.clear();
  waitingForArchive_.clear();
  rounds_.clear();
  for (const auto& [day, retire] : pending) Check(day, retire);
  WriterStatus(writer_->Status());
}

void ArchiveLink::Add(const measurement::Measurement& m) {
  if (!writer_ || identity_.isEmpty()) return;  // in the journal; archived when it is fed
  writer_->Add(identity_, m);
}

void ArchiveLink::FeedJournal(const QDate& day) {
  fed_.insert(day);
  Check(day, false);
}

void ArchiveLink::RetireWhenArchived(const QDate& day) { Check(day, true); }

bool ArchiveLink::Busy() const { return !checking_.empty() || !waitingForWriter_.empty(); }

archive::ArchiveStatus ArchiveLink::Status() const { return writer_ ? writer_->Status() : archive::ArchiveStatus{}; }

void ArchiveLink::Check(const QDate& day, bool retire) {
  if (!started_ || !day.isValid() || !queries_) return;
  if (const auto running = checking_.find(day); running != checking_.end()) {
    running->second = running->second || retire;
    return;
  }
  checking_[day] = retire;
  const QString path = journal::JournalPath(journalFolder_, day);
  const QString station = identity_;
  const int generation = generation_;
  queries_->Run<CheckResult>(
      this,
      [path, day, station](archive::ArchiveReader& reader) {
        CheckResult result;
        // Told once already when the journal was taken up: read quietly.
        journal::JournalContents contents = journal::ReadJournal(path, day, [](const QString&) {});
        if (contents.state != journal::JournalContents::State::Read) {
          // Gone (retired meanwhile) counts as read: nothing in it is missing.
          result.read = !QFile::exists(path);
          return result;
        }
        result.read = true;
        std::vector<measurement::Measurement> rows = std::move(contents.entries);
        rows.insert(rows.end(), contents.otherDays.begin(), contents.otherDays.end());
        const auto missing = reader.MissingRows(station, rows);
        if (!missing) {
          result.archiveOk = false;
          result.error = reader.Error().detail;
          return result;
        }
        result.missing.reserve(missing->size());
        for (size_t i : *missing) result.missing.push_back(rows[i]);
        return result;
      },
      [this, day, station, generation](CheckResult result) {
        // An answer about the archive before a reopen is not about this one.
        if (generation == generation_) Checked(day, station, result);
      });
}

void ArchiveLink::Checked(const QDate& day, const QString& station, const CheckResult& result) {
  const auto found = checking_.find(day);
  if (found == checking_.end()) return;
  const bool retire = found->second;
  checking_.erase(found);
  const QString journal = journal::JournalPath(journalFolder_, day);
  if (station != identity_) return Check(day, retire);  // the name changed meanwhile
  if (!result.read) {
    if (retire) Log("the journal " + journal + " could not be read again; it is kept");
    return;
  }
  if (!result.archiveOk) {
    if (retire)
      Log("the journal " + journal + " is kept until its rows are in the archive (" + result.error +
          "); tried again when the archive answers, at the next start and at midnight");
    waitingForArchive_[day] = waitingForArchive_[day] || retire;
    return;
  }
  if (result.missing.empty()) {
    rounds_.erase(day);
    if (retire && retire_ && retire_(day)) emit journalRetired(day);
    return;
  }
  int& rounds = rounds_[day];
  if (rounds >= kHandOverRounds) {
    if (retire)
      Log("the journal " + journal + " is kept: " + QString::number(result.missing.size()) +
          " of its rows are not in the archive yet; tried again at the next start and at midnight");
    return;
  }
  ++rounds;
  writer_->Add(station, result.missing);
  waitingForWriter_[day] = waitingForWriter_[day] || retire;
}

void ArchiveLink::WriterArchived() {
  // Once the writer has caught up, the days whose rows it was handed are
  // checked again.
  if (!writer_ || writer_->Pending() > 0 || waitingForWriter_.empty()) return;
  const std::map<QDate, bool> waiting = std::move(waitingForWriter_);
  waitingForWriter_.clear();
  for (const auto& [day, retire] : waiting) Check(day, retire);
}

void ArchiveLink::WriterStatus(const archive::ArchiveStatus& status) {
  // The archive answers again: the journals it could not be asked about are.
  if (status.Ok() && !waitingForArchive_.empty()) {
    const std::map<QDate, bool> waiting = std::move(waitingForArchive_);
    waitingForArchive_.clear();
    for (const auto& [day, retire] : waiting) Check(day, retire);
  }
  // One line on stderr for each change of what is wrong, not for each row.
  if (status.problem != lastLogged_.problem || status.detail != lastLogged_.detail ||
      status.setAside != lastLogged_.setAside) {
    archive::ArchiveStatus shown = status;
    shown.pending = 0;
    if (!(shown.Ok() && lastLogged_.Ok() && shown.setAside.isEmpty()))
      Log("the archive: " + archive::StatusText(shown, language::kEnglishName),
          shown.Ok() && shown.setAside.isEmpty() ? platform::LogPriority::Notice : platform::LogPriority::Warning);
    lastLogged_ = shown;
  }
  emit statusChanged(status);
}

void ArchiveLink::Log(const QString& line, platform::LogPriority priority) const { platform::Log(priority, line); }

}  // namespace kestrova::station
