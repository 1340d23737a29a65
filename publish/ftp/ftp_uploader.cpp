#include "ftp_uploader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "language.h"

namespace kestrova::publish {
using language::TextId;
using language::Tr;

namespace {

// Sends one slot. Returns the result that ends the run, or Finished to go on.
FtpRunResult SendSlot(int slot, const FtpSlot& s, FtpSession& session, const FtpRunHooks& hooks) {
  QFile local(s.localPath);
  const QString shownName = QFileInfo(s.localPath).fileName();
  auto openLocal = [&] {
    if (!local.open(QIODevice::ReadOnly)) return false;
    hooks.showStatus(Tr(TextId::TForm2_UploadingFileStatus).arg(shownName));
    return true;
  };
  auto readBlock = [&](char* out, std::int64_t capacity) -> std::int64_t {
    if (hooks.processEvents) hooks.processEvents();
    // The client's buffer is the one fixed buffer; never more than a block at a time.
    return local.read(out, std::min<std::int64_t>(capacity, kFtpBlockSize));
  };

  switch (session.storeFile(s.remoteName, openLocal, readBlock)) {
    case FtpSession::StoreResult::CreateFailed:
      session.close();
      hooks.showStatus(Tr(slot == 0 ? TextId::TForm2_CannotCreateFirstFileStatus
                                    : TextId::TForm2_CannotCreateFileStatus));
      return FtpRunResult::CreateFailed;
    case FtpSession::StoreResult::LocalOpenFailed:
      session.close();
      hooks.showStatus(Tr(TextId::TForm2_CannotOpenLocalFileStatus));
      return FtpRunResult::LocalOpenFailed;
    case FtpSession::StoreResult::Sent:
    case FtpSession::StoreResult::WriteFailed:  // ends this file only, without a word
      break;
  }
  return FtpRunResult::Finished;
}

}  // namespace

FtpRunResult RunFtpTransfer(const FtpRunSettings& settings, FtpSession& session, const FtpRunHooks& hooks) {
  if (!settings.testOnly &&
      std::none_of(settings.pictures.begin(), settings.pictures.end(), [](const FtpSlot& s) { return s.checked; }))
    return FtpRunResult::NotStarted;
  if (settings.host.isEmpty() || settings.user.isEmpty() || settings.password.isEmpty())
    return FtpRunResult::NotStarted;

  if (!session.open()) {
    hooks.showStatus(Tr(TextId::TForm2_NoInternetStatus));
    return FtpRunResult::NoInternet;
  }
  if (!session.login(settings.host.trimmed(), settings.user.trimmed(), settings.password.trimmed())) {
    session.close();
    hooks.showStatus(Tr(TextId::TForm2_NoFtpAccessStatus));
    return FtpRunResult::NoAccess;
  }
  hooks.showStatus(Tr(TextId::TForm2_ConnectedStatus));

  session.changeDirectory(QStringLiteral("/"));
  const QString directory = settings.directory.trimmed();
  if (!directory.isEmpty() && !session.changeDirectory(directory)) {
    if (!session.createDirectory(directory)) {
      hooks.showStatus(Tr(TextId::TForm2_ChangeDirFailedStatus));
      session.close();
      return FtpRunResult::ChangeDirFailed;
    }
    session.changeDirectory(directory);
  }

  if (settings.testOnly) {
    session.close();
    return FtpRunResult::TestPassed;
  }

  for (int slot = 0; slot < int(settings.pictures.size()); ++slot) {
    const FtpSlot& s = settings.pictures[slot];
    if (!s.checked || !QFileInfo(s.localPath).isFile()) continue;
    if (FtpRunResult end = SendSlot(slot, s, session, hooks); end != FtpRunResult::Finished) return end;
  }

  hooks.showStatus(Tr(TextId::TForm2_ClosedStatus));
  session.close();
  return FtpRunResult::Finished;
}

}  // namespace kestrova::publish
