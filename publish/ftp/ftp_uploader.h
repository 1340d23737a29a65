// The FTP run behind the FTP window: log in, go to the server directory, send
// the chosen pictures in their order, and say how far it got through status
// texts in the current language.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

#include "ftp_session.h"

namespace kestrova::publish {

// Local files are sent in blocks of this size.
inline constexpr std::int64_t kFtpBlockSize = 8192;

struct FtpSlot {
  bool checked = false;
  QString remoteName;  // exactly as typed
  QString localPath;
};

struct FtpRunSettings {
  QString host, user, password;  // as typed; trimmed for the login
  QString directory;             // as typed; trimmed; empty: the root
  std::array<FtpSlot, 4> pictures;  // pressure graph, temperature graph, barometer, thermometer
  bool testOnly = false;
};

enum class FtpRunResult {
  NotStarted,      // nothing to send or a field empty: no status text, no connection
  NoInternet,
  NoAccess,
  ChangeDirFailed,
  TestPassed,      // test run: logged in and the directory is there
  CreateFailed,
  LocalOpenFailed,
  Finished,        // upload run reached its end ("Closed Internet connection")
};

struct FtpRunHooks {
  std::function<void(const QString&)> showStatus;
  // Runs before each block is read, so the window stays responsive.
  std::function<void()> processEvents;
};

// One run. Shows every status text through hooks.showStatus; the test's
// message box is left to the caller (result TestPassed).
FtpRunResult RunFtpTransfer(const FtpRunSettings& settings, FtpSession& session, const FtpRunHooks& hooks);

}  // namespace kestrova::publish
