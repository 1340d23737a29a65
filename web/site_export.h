// The station's page written to a folder, for a plain web host: the same
// files and documents the server gives (index.html, the script, style and
// chart library, data/texts.json, data/current.json, data/day.json and, when
// the station keeps history, data/week.json, data/month.json and
// data/year.json).
//
// After each measurement a serial worker of its own ("web-export") writes
// the files whose content
// changed, each with the station's one file writer (a temporary file, synced,
// then renamed), so a web server reading the folder never sees half a file.
// It keeps a list of the files that changed since the FTP upload last took
// it; the first export after a start or a new folder lists every file, so the
// web host gets a whole set.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/threads/serial_worker.h"
#include "web/server_status.h"

namespace kestrova::web {

class StationFeed;
struct StationState;

class SiteExport {
 public:
  using Clock = std::function<QDateTime()>;

  // `clock` ends the history views before the first measurement (the current
  // time when empty).
  explicit SiteExport(std::shared_ptr<StationFeed> feed, Clock clock = {});
  ~SiteExport();
  SiteExport(const SiteExport&) = delete;
  SiteExport& operator=(const SiteExport&) = delete;

  // The folder to write into (absolute); empty: none. A new folder is
  // written at once, in the background.
  void SetFolder(const QString& folder);
  QString Folder() const;

  // Writes the folder from the feed's state now, on the calling thread (the
  // background thread does the same after each measurement). Returns the
  // names of the files it wrote.
  QStringList ExportNow();

  // The files (names relative to the folder, "data/day.json") written since
  // the last call, sorted; the list starts empty again.
  QStringList TakeChangedFiles();
  // An upload that failed hands its files back for the next one.
  void ReturnChangedFiles(const QStringList& names);

  ExportStatus Status() const;
  // Called on the export's thread after every export that changed the status
  // or wrote something.
  void SetStatusListener(std::function<void(const ExportStatus&)> listener);

 private:
  // An export is due: one is handed to the worker unless one waits there.
  void Trigger();
  bool WriteIfChanged(const QString& folder, const std::string& name, const QByteArray& bytes, QStringList& written,
                      ExportStatus& status);

  std::shared_ptr<StationFeed> feed_;
  Clock clock_;
  int listener_ = 0;

  // The folder, the changed list, the status and the wake-up.
  mutable std::mutex mutex_;
  QString folder_;
  std::set<QString> changed_;
  ExportStatus status_;
  std::function<void(const ExportStatus&)> statusListener_;
  bool queued_ = false;  // an export waits on the worker

  // One export at a time; what was last written, by name.
  std::mutex exportMutex_;
  QString writtenFolder_;
  std::map<std::string, QByteArray> written_;
  std::shared_ptr<const StationState> exportedState_;

  platform::SerialWorker worker_{"web-export"};
};

}  // namespace kestrova::web
