// One FTP login as the upload sees it: connect and log in, change and create
// directories, store a file block by block, rename and delete files. The
// program uses CurlFtpSession; tests of the upload's order of steps use a fake.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

namespace kestrova::publish {

class FtpSession {
 public:
  enum class LoginResult {
    LoggedIn,
    Refused,                 // no connection or no login, for no reason the others name
    CertificateNotVerified,  // the server offered TLS, but its certificate or
                             // host name did not check (or the secure
                             // handshake failed); no login was sent
    HostNotFound,            // the host name does not resolve
    ConnectionRefused,       // nothing accepts connections on the port
    NoAnswer,                // no connection or no greeting in time (or no route there)
    LoginRefused,            // the server refused the user name or password
  };

  enum class StoreResult {
    Sent,             // every block went out and the server took the file
    WriteFailed,      // the remote file was created, but a write or the end of the transfer failed
    CreateFailed,     // the server did not create the remote file
    LocalOpenFailed,  // the remote file was created, then openLocal() said no
  };

  // Called once the remote file exists; false: the local file cannot be read.
  using OpenLocal = std::function<bool()>;
  // Fills up to `capacity` bytes; returns the count, 0 at the end, -1 on a read error.
  using ReadBlock = std::function<std::int64_t(char* buffer, std::int64_t capacity)>;

  virtual ~FtpSession() = default;

  // Makes the client ready; false: no network access at all.
  virtual bool Open() = 0;
  // Connects to `host` and logs in (passive mode, binary transfers).
  virtual LoginResult Login(const QString& host, const QString& user, const QString& password) = 0;
  // A relative `directory` is taken from the current directory.
  virtual bool ChangeDirectory(const QString& directory) = 0;
  // Creates `directory` (relative: from the current directory) without
  // changing into it.
  virtual bool CreateDirectory(const QString& directory) = 0;
  // Creates `remoteName` in the current directory and sends what readBlock gives.
  virtual StoreResult StoreFile(const QString& remoteName, const OpenLocal& openLocal, const ReadBlock& readBlock) = 0;
  // Names in the current directory; false when the server refuses.
  virtual bool RenameFile(const QString& from, const QString& to) = 0;
  virtual bool DeleteFile(const QString& remoteName) = 0;
  // Ends the login and releases the connection; safe to call more than once.
  virtual void Close() = 0;

  // While `*cancelled` is false the session may wait as long as its
  // time-outs allow; once it turns true every wait ends soon with a failure.
  virtual void SetCancelFlag(const std::atomic<bool>* cancelled) { (void)cancelled; }
};

}  // namespace kestrova::publish
