#include "archive/archive_status.h"

#include "language/language.h"

namespace kestrova::archive {

using language::TextId;

QString ProblemName(ArchiveProblem problem) {
  switch (problem) {
    case ArchiveProblem::None: return QStringLiteral("None");
    case ArchiveProblem::CannotOpen: return QStringLiteral("CannotOpen");
    case ArchiveProblem::ReadOnly: return QStringLiteral("ReadOnly");
    case ArchiveProblem::DiskFull: return QStringLiteral("DiskFull");
    case ArchiveProblem::Locked: return QStringLiteral("Locked");
    case ArchiveProblem::Damaged: return QStringLiteral("Damaged");
    case ArchiveProblem::NewerVersion: return QStringLiteral("NewerVersion");
    case ArchiveProblem::Unreachable: return QStringLiteral("Unreachable");
    case ArchiveProblem::Refused: return QStringLiteral("Refused");
    case ArchiveProblem::Failed: return QStringLiteral("Failed");
  }
  return QStringLiteral("Failed");
}

namespace {

TextId ProblemText(ArchiveProblem problem) {
  switch (problem) {
    case ArchiveProblem::None: return TextId::TForm1_ArchiveOkStatus;
    case ArchiveProblem::CannotOpen: return TextId::TForm1_ArchiveCannotOpenStatus;
    case ArchiveProblem::ReadOnly: return TextId::TForm1_ArchiveReadOnlyStatus;
    case ArchiveProblem::DiskFull: return TextId::TForm1_ArchiveDiskFullStatus;
    case ArchiveProblem::Locked: return TextId::TForm1_ArchiveLockedStatus;
    case ArchiveProblem::Damaged: return TextId::TForm1_ArchiveDamagedStatus;
    case ArchiveProblem::NewerVersion: return TextId::TForm1_ArchiveNewerVersionStatus;
    case ArchiveProblem::Unreachable: return TextId::TForm1_ArchiveUnreachableStatus;
    case ArchiveProblem::Refused: return TextId::TForm1_ArchiveRefusedStatus;
    case ArchiveProblem::Failed: break;
  }
  return TextId::TForm1_ArchiveFailedStatus;
}

}  // namespace

QString StatusText(const ArchiveStatus& status) { return StatusText(status, language::CurrentLanguage()); }

QString StatusText(const ArchiveStatus& status, QStringView languageName) {
  const auto text = [languageName](TextId id) { return language::Text(id, languageName); };
  QString out = text(ProblemText(status.problem));
  if (!status.Ok() && !status.detail.isEmpty()) out += QStringLiteral(" (") + status.detail + u')';
  if (status.pending > 0)
    out += QStringLiteral("; ") + text(TextId::TForm1_ArchiveWaitingStatus) + QStringLiteral(": ") +
           QString::number(status.pending);
  if (!status.setAside.isEmpty())
    out += QStringLiteral("; ") + text(TextId::TForm1_ArchiveSetAsideStatus) + QStringLiteral(": ") + status.setAside;
  return out;
}

}  // namespace kestrova::archive
