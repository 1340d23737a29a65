// The window "Export from archive" (File menu, and the History window's
// Export button): the local days from..to as CSV, every measurement or
// buckets of a chosen step, written off the window's thread to a file the
// user chooses. The file is written whole or not at all.
#pragma once

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "archive/archive_queries.h"
#include "archive/archive_store.h"
#include "platform/dialogs/window_seams.h"

namespace kestrova::archive {

// The steps of the "Rows" list, in seconds; 0: every measurement.
inline constexpr qint64 kExportSteps[] = {0, 300, 900, 3600, 6 * 3600, 86400, 7 * 86400};

class ExportWindow : public QDialog {
  Q_OBJECT
 public:
  explicit ExportWindow(QWidget* parent = nullptr, platform::WindowSeams seams = {});
  ~ExportWindow() override;

  // The archive read, and the station whose rows are written.
  void SetArchive(StoreFactory open, const QString& station);
  // The days offered.
  void SetRange(const QDate& first, const QDate& last);
  qint64 StepSeconds() const;
  // "Export...": asks for the file, then writes it.
  void Button1Click();
  // Writes the chosen range to `path`, off the window's thread; false (with a
  // message) when the range is empty.
  bool ExportTo(const QString& path);
  bool Writing() const { return writing_; }
  void ApplyLanguage();

 signals:
  // A file was written (or not).
  void exported(bool written, const QString& path);

 private:
  platform::WindowSeams seams_;
  std::unique_ptr<ArchiveQueries> queries_;
  QString station_;
  bool writing_ = false;
  // The controls; each comment is the object name.
  QLabel* fromLabel_;          // Label1
  QDateEdit* fromDate_;        // DateEdit1
  QLabel* toLabel_;            // Label2
  QDateEdit* toDate_;          // DateEdit2
  QLabel* rowsLabel_;          // Label3
  QComboBox* rowsCombo_;       // ComboBox1, rows: every measurement or a step
  QLabel* statusPanel_;        // StatusPanel
  QPushButton* exportButton_;  // Button1
  QPushButton* closeButton_;   // Button2, Close
};

}  // namespace kestrova::archive
