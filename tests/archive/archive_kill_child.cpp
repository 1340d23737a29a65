// The station's order of things, as fast as it goes, until it is killed: each
// measurement is appended to the day journal, then handed to the archive's
// writer. Used by the kill test.
//
//   archive_kill_child JOURNAL_FOLDER ARCHIVE_FILE FIRST_INDEX
//
// Measurement i is 5 seconds after measurement i-1, from 1 May 2024 local
// midnight, with values made from i.
#include <QCoreApplication>
#include <QDateTime>

#include "archive/archive_writer.h"
#include "archive/sqlite_store.h"
#include "kill_rows.h"
#include "station/journal/day_journal.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) return 2;
  const QString archivePath = QString::fromLocal8Bit(argv[2]);
  kestrova::station::journal::DayJournal journal(QString::fromLocal8Bit(argv[1]), {}, false);
  kestrova::archive::ArchiveWriter writer([archivePath](kestrova::archive::StoreRole role) {
    return kestrova::archive::OpenSqliteStore(archivePath, role);
  });
  for (int i = std::atoi(argv[3]);; ++i) {
    const kestrova::measurement::Measurement m = kestrova::archive::testing::KillRow(i);
    journal.Append(m.time.date(), {m.time, m.pressure, m.temperature});
    writer.Add("kill-station", m);
    if (writer.Pending() > 20000) writer.WaitUntilArchived(std::chrono::milliseconds(1));
  }
}
