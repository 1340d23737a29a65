// The FTP run behind the FTP window: log in, go to the server directory, send
// the chosen pictures in their order, and say how far it got through status
// texts.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "language/language.h"
#include "publish/ftp/ftp_session.h"

namespace kestrova::publish {

// Local files are sent in blocks of this size.
inline constexpr std::int64_t kFtpBlockSize = 8192;

// A picture is sent under its remote name with this appended, in the same
// server folder, and renamed when it is complete: a transfer cut off midway
// never leaves a partial picture under the name a web page shows.
inline constexpr char kFtpPartialSuffix[] = ".part";

struct FtpSlot {
  bool checked = false;
  QString remoteName;  // exactly as typed
  QString localPath;
};

struct FtpRunSettings {
  QString host, user, password;     // as typed; trimmed for the login
  QString directory;                // as typed; trimmed; empty: the root
  std::array<FtpSlot, 4> pictures;  // pressure graph, temperature graph, barometer, thermometer
  bool testOnly = false;
  // Sent after the pictures in an upload run, the same way (the exported web
  // site's files). A remote name may name a folder under the server
  // directory ("data/day.json"); the folder is made when it is missing.
  // Every one is sent (`checked` is not looked at).
  std::vector<FtpSlot> extraFiles;
};

enum class FtpRunResult {
  NotStarted,  // nothing to send or a field empty: no status text, no connection
  NoInternet,
  NoAccess,  // no connection or no login, for no reason the four below name
  HostNotFound,
  ConnectionRefused,
  NoAnswer,
  LoginRefused,
  CertificateNotVerified,
  ChangeDirFailed,
  TestPassed,  // test run: logged in and the directory is there
  CreateFailed,
  LocalOpenFailed,
  Finished,  // upload run reached its end ("Closed Internet connection")
};

// A status text, picked in the current language when it is shown.
struct FtpStatus {
  language::TextId id;
  QString fileName;  // for "Uploading file "
  QString Text() const;
};

struct FtpRunHooks {
  std::function<void(const FtpStatus&)> showStatus;
};

// False when a run with these settings would end at once without a word:
// an upload with no picture checked and no extra file, or host, user or
// password empty.
bool FtpRunHasWork(const FtpRunSettings& settings);

// Where an FTP server listens, from the host as the user typed it: "host",
// "host:port", "[v6 address]" or "[v6 address]:port"; a bare IPv6 address
// (more than one ':') is all host. `defaultPort` where none is given, and
// where the text after ':' is no port (then the whole text is the host, which
// is not found).
struct FtpAddress {
  QString host;
  int port = 21;
};
FtpAddress ParseFtpHost(const QString& typed, int defaultPort);

// The status text for a run that ended before its end; nullopt for one that
// did not (not started, a test passed, the end reached).
std::optional<language::TextId> FtpProblemText(FtpRunResult result);

// One run, blocking until it ends. Shows every status text through
// hooks.showStatus; the test's message box is left to the caller (result
// TestPassed).
FtpRunResult RunFtpTransfer(const FtpRunSettings& settings, FtpSession& session, const FtpRunHooks& hooks);

}  // namespace kestrova::publish
