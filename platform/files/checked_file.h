// The one rule for reading a file the station did not make itself (the
// settings, the journals, the day files, the exported folder, the files an
// import names, the name kept in the state folder): it must be a regular
// file; a symbolic link is followed only as far as the rule allows; it is
// opened without blocking (a FIFO or a device never holds the reader up,
// and is never read); and it is read only up to a size no such file
// reaches. A file that breaks the rule is refused with the reason, for a
// message that names the path ("cannot read <path>: <reason>").
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <optional>

namespace kestrova::platform {

// How a symbolic link at the path is taken.
enum class Links {
  NotFollowed,  // refused: a file of the station's own folders is never a link
  InFolder,     // followed only to a file in the link's folder (or below it)
  Followed,     // the user named this path: followed wherever it leads
};

class CheckedFile {
 public:
  // Opens `path` for reading by the rule. A file larger than `maxBytes` is
  // refused; `kind` names what the file would be ("day's journal") in that
  // reason: "it is larger than any day's journal (N bytes)".
  CheckedFile(const QString& path, Links links, qint64 maxBytes, const char* kind = nullptr);
  ~CheckedFile();
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The open descriptor (blocking reads, as of a regular file); -1 when not open.
  int Fd() const { return fd_; }
  // Hands the descriptor over: the caller closes it.
  int Release();
  // What fstat says of the open file.
  const struct stat& Info() const { return info_; }

  // There is nothing at the path (a refusal, with Reason() the system's).
  bool Missing() const { return missing_; }
  // Why the file was refused or could not be read: "it is a FIFO, not a
  // file", "it is a symbolic link; not followed", "Permission denied".
  const QString& Reason() const { return reason_; }

  // The whole file; nullopt with Reason() set when it cannot be read or has
  // grown past the limit meanwhile.
  std::optional<QByteArray> ReadAll();

 private:
  bool Refuse(const QString& reason);
  QString LargerThan(qint64 size) const;

  int fd_ = -1;
  struct stat info_ {};
  qint64 maxBytes_;
  const char* kind_;
  bool missing_ = false;
  QString reason_;
};

// The whole file at `path` by the rule; nullopt with `why` (the reason) and
// `missing` (nothing at the path) set when it is refused or cannot be read.
std::optional<QByteArray> ReadCheckedFile(const QString& path, Links links, qint64 maxBytes, QString* why = nullptr,
                                          bool* missing = nullptr);

// "a FIFO", "a folder", "a character device", ...: what a file of `mode` is,
// for a reason.
QString FileKindText(mode_t mode);

}  // namespace kestrova::platform
