// An FTP session that keeps what it was sent in memory, by remote name, and
// refuses the login while `refuse` (when given) is set.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>

#include "publish/ftp/ftp_session.h"

namespace kestrova::testing {

class KeptFtpSession : public publish::FtpSession {
 public:
  explicit KeptFtpSession(std::map<QString, QByteArray>& kept, const bool* refuse = nullptr)
      : kept_(kept), refuse_(refuse) {}
  bool Open() override { return true; }
  LoginResult Login(const QString&, const QString&, const QString&) override {
    return refuse_ && *refuse_ ? LoginResult::Refused : LoginResult::LoggedIn;
  }
  bool ChangeDirectory(const QString&) override { return true; }
  bool CreateDirectory(const QString&) override { return true; }
  StoreResult StoreFile(const QString& remoteName, const OpenLocal& openLocal, const ReadBlock& readBlock) override {
    if (!openLocal()) return StoreResult::LocalOpenFailed;
    QByteArray bytes;
    char buffer[4096];
    for (std::int64_t n; (n = readBlock(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    kept_[remoteName] = bytes;
    return StoreResult::Sent;
  }
  bool RenameFile(const QString& from, const QString& to) override {
    kept_[to] = kept_[from];
    kept_.erase(from);
    return true;
  }
  bool DeleteFile(const QString& remoteName) override { return kept_.erase(remoteName) > 0; }
  void Close() override {}

 private:
  std::map<QString, QByteArray>& kept_;
  const bool* refuse_;
};

}  // namespace kestrova::testing
