#include "web/site_export.h"

#include <QDir>
#include <QFileInfo>

#include "platform/files/atomic_file_writer.h"
#include "platform/files/checked_file.h"
#include "web/answers.h"
#include "web/page_files.h"
#include "web/station_feed.h"

namespace kestrova::web {
namespace {

// No file of the page comes near this (a day's list at the shortest
// interval is a few MB).
constexpr qint64 kLargestFile = 64 * 1024 * 1024;

}  // namespace

SiteExport::SiteExport(std::shared_ptr<StationFeed> feed, Clock clock)
    : feed_(std::move(feed)), clock_(std::move(clock)) {
  listener_ = feed_->Listen([this](const std::shared_ptr<const StationState>&, StationFeed::Change) { Trigger(); });
}

SiteExport::~SiteExport() {
  feed_->Unlisten(listener_);
  worker_.Stop();
}

void SiteExport::SetFolder(const QString& folder) {
  {
    std::lock_guard lock(mutex_);
    if (folder == folder_) return;
    folder_ = folder;
    status_ = ExportStatus{folder.isEmpty() ? ExportState::Off : ExportState::Waiting, {}, {}, {}};
    changed_.clear();
  }
  Trigger();
}

QString SiteExport::Folder() const {
  std::lock_guard lock(mutex_);
  return folder_;
}

void SiteExport::Trigger() {
  {
    std::lock_guard lock(mutex_);
    if (folder_.isEmpty() || queued_) return;
    queued_ = true;
  }
  worker_.Post([this] {
    {
      std::lock_guard lock(mutex_);
      queued_ = false;
    }
    ExportNow();
  });
}

bool SiteExport::WriteIfChanged(const QString& folder, const std::string& name, const QByteArray& bytes,
                                QStringList& written, ExportStatus& status) {
  const QString path = folder + '/' + QString::fromStdString(name);
  auto known = written_.find(name);
  if (known == written_.end()) {
    // First sight of this file in this folder: what a previous run left is
    // kept when it is the same. Only a file of ours is looked at: a link, a
    // FIFO, a device or a file larger than any of the page's is not read (a
    // link is replaced by the file; anything else that is not a file is
    // refused by the writer below).
    const std::optional<QByteArray> old = platform::ReadCheckedFile(path, platform::Links::NotFollowed, kLargestFile);
    known = written_.emplace(name, old.value_or(QByteArray())).first;
    if (old && *old == bytes) return true;
  } else if (known->second == bytes) {
    return true;
  }
  QString error;
  if (!platform::WriteFileAtomically(path, bytes, &error)) {
    written_.erase(known);  // unknown again: looked at afresh next time
    status = ExportStatus{ExportState::Failed, {}, path, error};
    return false;
  }
  known->second = bytes;
  written.push_back(QString::fromStdString(name));
  return true;
}

QStringList SiteExport::ExportNow() {
  std::lock_guard exporting(exportMutex_);
  QString folder;
  bool newFolder = false;
  {
    std::lock_guard lock(mutex_);
    folder = folder_;
  }
  if (folder.isEmpty()) return {};
  const std::shared_ptr<const StationState> state = feed_->State();
  if (folder != writtenFolder_) {
    writtenFolder_ = folder;
    written_.clear();
    exportedState_.reset();
    newFolder = true;
  }
  // The documents depend on nothing else; a state that differs only in its
  // counters writes nothing.
  if (exportedState_ && exportedState_->currentJson == state->currentJson && exportedState_->day == state->day &&
      exportedState_->history == state->history)
    return {};

  QStringList written;
  ExportStatus status{ExportState::Written, clock_ ? clock_() : QDateTime::currentDateTime(), {}, {}};
  const QString data = folder + QStringLiteral("/data");
  if (QFileInfo(data).isSymLink()) {
    // The station's own folder in the export folder: a link could lead the
    // documents anywhere.
    status = ExportStatus{ExportState::Failed, {}, data, QStringLiteral("it is a symbolic link; not followed")};
  } else if (!QDir().mkpath(data)) {
    status = ExportStatus{ExportState::Failed, {}, data, QStringLiteral("cannot create")};
  } else {
    for (const PageFile& file : PageFiles()) WriteIfChanged(folder, file.name, file.bytes, written, status);
    const QDateTime end = HistoryEnd(*state, clock_ ? clock_() : QDateTime::currentDateTime());
    for (const std::string& name : DataDocumentNames()) {
      const std::optional<Answer> document = DataDocument(name, *state, end);
      // A history the station does not keep, or that failed, leaves its
      // documents out (or as they were).
      if (!document || document->status != 200) continue;
      WriteIfChanged(folder, name, QByteArray::fromStdString(document->body), written, status);
    }
  }
  if (status.state == ExportState::Written) exportedState_ = state;

  std::function<void(const ExportStatus&)> listener;
  bool tell = false;
  {
    std::lock_guard lock(mutex_);
    if (folder != folder_) return written;  // changed meanwhile: the next export tells
    if (newFolder) {
      for (const PageFile& file : PageFiles()) changed_.insert(QString::fromStdString(file.name));
      for (const std::string& name : DataDocumentNames())
        if (written_.count(name)) changed_.insert(QString::fromStdString(name));
    }
    for (const QString& name : written) changed_.insert(name);
    // "Written" keeps the time of the last export that wrote something.
    tell = status.state == ExportState::Failed || !written.isEmpty() || status_.state != ExportState::Written;
    if (tell) status_ = status;
    listener = statusListener_;
  }
  if (tell && listener) listener(status);
  return written;
}

QStringList SiteExport::TakeChangedFiles() {
  std::lock_guard lock(mutex_);
  QStringList names(changed_.begin(), changed_.end());
  changed_.clear();
  return names;
}

void SiteExport::ReturnChangedFiles(const QStringList& names) {
  std::lock_guard lock(mutex_);
  for (const QString& name : names) changed_.insert(name);
}

ExportStatus SiteExport::Status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void SiteExport::SetStatusListener(std::function<void(const ExportStatus&)> listener) {
  std::lock_guard lock(mutex_);
  statusListener_ = std::move(listener);
}

}  // namespace kestrova::web
