#include "publish/ftp/ftp_uploader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include "platform/format/text_format.h"

namespace kestrova::publish {
using language::TextId;
using platform::TrimBlanksAndControls;

namespace {

class Run {
 public:
  Run(FtpSession& session, const FtpRunHooks& hooks) : session_(session), hooks_(hooks) {}

  void Show(TextId id, const QString& fileName = {}) const { hooks_.showStatus(FtpStatus{id, fileName}); }

  // Sends one slot. Returns the result that ends the run, or Finished to go on.
  FtpRunResult SendSlot(int slot, const FtpSlot& s) {
    const QString partial = s.remoteName + QLatin1String(kFtpPartialSuffix);
    if (!renameRefused_) {
      const FtpSession::StoreResult stored = Store(s, partial);
      if (stored == FtpSession::StoreResult::Sent) {
        if (session_.RenameFile(partial, s.remoteName)) return FtpRunResult::Finished;
        // This server keeps what it stores under the name it was sent as:
        // send this picture and the rest of the run under their own names.
        renameRefused_ = true;
        session_.DeleteFile(partial);
      } else if (stored == FtpSession::StoreResult::CreateFailed) {
        // The server may take only certain names; the picture's own name
        // decides whether it can be created.
      } else {
        session_.DeleteFile(partial);  // the cut-off or empty copy
        return End(slot, stored);
      }
    }
    return End(slot, Store(s, s.remoteName));
  }

 private:
  FtpSession::StoreResult Store(const FtpSlot& s, const QString& remoteName) {
    QFile local(s.localPath);
    const QString shownName = QFileInfo(s.localPath).fileName();
    auto openLocal = [&] {
      if (!local.open(QIODevice::ReadOnly)) return false;
      Show(TextId::TForm2_UploadingFileStatus, shownName);
      return true;
    };
    auto readBlock = [&](char* out, std::int64_t capacity) -> std::int64_t {
      // The client's buffer is the one fixed buffer; never more than a block at a time.
      return local.read(out, std::min<std::int64_t>(capacity, kFtpBlockSize));
    };
    return session_.StoreFile(remoteName, openLocal, readBlock);
  }

  FtpRunResult End(int slot, FtpSession::StoreResult stored) {
    switch (stored) {
      case FtpSession::StoreResult::CreateFailed:
        session_.Close();
        Show(slot == 0 ? TextId::TForm2_CannotCreateFirstFileStatus : TextId::TForm2_CannotCreateFileStatus);
        return FtpRunResult::CreateFailed;
      case FtpSession::StoreResult::LocalOpenFailed:
        session_.Close();
        Show(TextId::TForm2_CannotOpenLocalFileStatus);
        return FtpRunResult::LocalOpenFailed;
      case FtpSession::StoreResult::Sent:
      case FtpSession::StoreResult::WriteFailed:  // ends this file only, without a word
        break;
    }
    return FtpRunResult::Finished;
  }

  FtpSession& session_;
  const FtpRunHooks& hooks_;
  bool renameRefused_ = false;
};

}  // namespace

QString FtpStatus::Text() const {
  const QString text = language::Tr(id);
  return id == TextId::TForm2_UploadingFileStatus ? text.arg(fileName) : text;
}

FtpAddress ParseFtpHost(const QString& typed, int defaultPort) {
  const auto port = [](QStringView text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 1 && value <= 65535 && !text.startsWith(u'+') ? value : 0;
  };
  if (typed.startsWith(u'[')) {
    const qsizetype close = typed.indexOf(u']');
    if (close > 1) {
      const QString address = typed.mid(1, close - 1);
      const QStringView rest = QStringView(typed).mid(close + 1);
      if (rest.isEmpty()) return {address, defaultPort};
      if (rest.startsWith(u':') && port(rest.mid(1)) > 0) return {address, port(rest.mid(1))};
    }
    return {typed, defaultPort};
  }
  const qsizetype colon = typed.indexOf(u':');
  if (colon < 0 || typed.indexOf(u':', colon + 1) >= 0) return {typed, defaultPort};  // none, or IPv6
  const int given = port(QStringView(typed).mid(colon + 1));
  return given > 0 ? FtpAddress{typed.left(colon), given} : FtpAddress{typed, defaultPort};
}

std::optional<TextId> FtpProblemText(FtpRunResult result) {
  using R = FtpRunResult;
  switch (result) {
    case R::NoInternet: return TextId::TForm2_NoInternetStatus;
    case R::NoAccess: return TextId::TForm2_NoFtpAccessStatus;
    case R::HostNotFound: return TextId::TForm2_HostNotFoundStatus;
    case R::ConnectionRefused: return TextId::TForm2_ConnectionRefusedStatus;
    case R::NoAnswer: return TextId::TForm2_NoAnswerStatus;
    case R::LoginRefused: return TextId::TForm2_LoginRefusedStatus;
    case R::CertificateNotVerified: return TextId::TForm2_CertificateNotVerifiedStatus;
    case R::ChangeDirFailed: return TextId::TForm2_ServerDirectoryStatus;
    case R::CreateFailed: return TextId::TForm2_CannotCreateFileStatus;
    case R::LocalOpenFailed: return TextId::TForm2_CannotOpenLocalFileStatus;
    case R::NotStarted:
    case R::TestPassed:
    case R::Finished: break;
  }
  return std::nullopt;
}

bool FtpRunHasWork(const FtpRunSettings& settings) {
  if (!settings.testOnly && settings.extraFiles.empty() &&
      std::none_of(settings.pictures.begin(), settings.pictures.end(), [](const FtpSlot& s) { return s.checked; }))
    return false;
  return !settings.host.isEmpty() && !settings.user.isEmpty() && !settings.password.isEmpty();
}

FtpRunResult RunFtpTransfer(const FtpRunSettings& settings, FtpSession& session, const FtpRunHooks& hooks) {
  if (!FtpRunHasWork(settings)) return FtpRunResult::NotStarted;
  Run run(session, hooks);

  if (!session.Open()) {
    run.Show(TextId::TForm2_NoInternetStatus);
    return FtpRunResult::NoInternet;
  }
  const auto refused = [&](FtpRunResult result) {
    session.Close();
    run.Show(*FtpProblemText(result));
    return result;
  };
  switch (session.Login(TrimBlanksAndControls(settings.host), TrimBlanksAndControls(settings.user),
                        TrimBlanksAndControls(settings.password))) {
    using L = FtpSession::LoginResult;
    case L::LoggedIn: break;
    case L::Refused: return refused(FtpRunResult::NoAccess);
    case L::CertificateNotVerified: return refused(FtpRunResult::CertificateNotVerified);
    case L::HostNotFound: return refused(FtpRunResult::HostNotFound);
    case L::ConnectionRefused: return refused(FtpRunResult::ConnectionRefused);
    case L::NoAnswer: return refused(FtpRunResult::NoAnswer);
    case L::LoginRefused: return refused(FtpRunResult::LoginRefused);
  }
  run.Show(TextId::TForm2_ConnectedStatus);

  session.ChangeDirectory(QStringLiteral("/"));
  const QString directory = TrimBlanksAndControls(settings.directory);
  if (!directory.isEmpty() && !session.ChangeDirectory(directory)) {
    if (!session.CreateDirectory(directory)) {
      run.Show(TextId::TForm2_ServerDirectoryStatus);
      session.Close();
      return FtpRunResult::ChangeDirFailed;
    }
    session.ChangeDirectory(directory);
  }

  if (settings.testOnly) {
    session.Close();
    return FtpRunResult::TestPassed;
  }

  for (int slot = 0; slot < int(settings.pictures.size()); ++slot) {
    const FtpSlot& s = settings.pictures[slot];
    if (!s.checked || !QFileInfo(s.localPath).isFile()) continue;
    if (FtpRunResult end = run.SendSlot(slot, s); end != FtpRunResult::Finished) return end;
  }
  QStringList madeFolders;
  for (std::size_t i = 0; i < settings.extraFiles.size(); ++i) {
    const FtpSlot& s = settings.extraFiles[i];
    if (!QFileInfo(s.localPath).isFile()) continue;
    // Each folder of the name once per run; one that is there already
    // refuses to be made, which is fine.
    const QStringList parts = s.remoteName.split(QLatin1Char('/'));
    for (qsizetype depth = 1; depth < parts.size(); ++depth) {
      const QString folder = parts.first(depth).join(QLatin1Char('/'));
      if (madeFolders.contains(folder)) continue;
      madeFolders << folder;
      session.CreateDirectory(folder);
    }
    const int slot = int(settings.pictures.size() + i);
    if (FtpRunResult end = run.SendSlot(slot, s); end != FtpRunResult::Finished) return end;
  }

  run.Show(TextId::TForm2_ClosedStatus);
  session.Close();
  return FtpRunResult::Finished;
}

}  // namespace kestrova::publish
