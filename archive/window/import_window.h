// The window "Import into archive" (File menu): the station's day files and
// journals, chosen as files or as a folder, go into the archive under the
// station's name, off the window's thread, with a progress bar, each problem
// by file and line, and a summary at the end (files read, rows added, rows
// the archive had already, lines skipped, files that could not be read).
// "Stop" ends the import after the file in hand; every file before it is in
// the archive, and the summary says where it stopped.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <atomic>
#include <optional>

#include "archive/archive_store.h"
#include "archive/imports/archive_import.h"
#include "platform/dialogs/window_seams.h"
#include "platform/threads/serial_worker.h"

namespace kestrova::archive {

class ImportWindow : public QDialog {
  Q_OBJECT
 public:
  explicit ImportWindow(QWidget* parent = nullptr, platform::WindowSeams seams = {});
  // An import under way is stopped after its file, and waited for.
  ~ImportWindow() override;

  // The archive the rows go to, and the station's name (empty: not known
  // yet; nothing can be imported).
  void SetArchive(StoreFactory open, const QString& station);
  // Imports the files and folders; returns at once.
  void Import(const QStringList& paths);
  bool Running() const { return running_; }
  // The last import's summary.
  const imports::ImportSummary& Summary() const { return summary_; }
  void ApplyLanguage();

  void Button1Click();  // Files...
  void Button2Click();  // Folder...
  void Button3Click();  // Stop

 signals:
  // The import ended (completed, stopped, or the archive failed).
  void finished();

 public slots:
  void reject() override;

 private:
  void Progress(const imports::ImportProgress& progress);
  void Problem(const imports::ImportProblem& problem);
  // `cannotOpen`: why the archive could not be opened, when it could not.
  void Finished(const imports::ImportSummary& summary, const std::optional<QString>& cannotOpen);
  void ShowStation();

  platform::WindowSeams seams_;
  StoreFactory open_;
  QString station_;
  std::atomic<bool> stop_{false};
  bool running_ = false;
  bool closeWhenDone_ = false;
  int problemsShown_ = 0;
  imports::ImportSummary summary_;
  // The controls; each comment is the object name.
  QLabel* sourcesLabel_;          // Label1
  QPushButton* filesButton_;      // Button1
  QPushButton* folderButton_;     // Button2
  QLabel* stationPanel_;          // StationPanel
  QProgressBar* progressBar_;     // ProgressBar1
  QLabel* filePanel_;             // FilePanel
  QLabel* problemsLabel_;         // Label2
  QPlainTextEdit* problemsList_;  // ProblemsList
  QLabel* summaryPanel_;          // SummaryPanel
  QPushButton* stopButton_;       // Button3
  QPushButton* closeButton_;      // Button4, Close
  // Last: stopped before the rest goes.
  platform::SerialWorker worker_{"import"};
};

}  // namespace kestrova::archive
