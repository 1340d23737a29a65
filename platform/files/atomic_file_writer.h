// The one way the station writes a file: the content goes to a temporary file
// beside the target, every write is checked, the data is flushed to the disk
// (fsync) and only then renamed over the target. When anything fails the
// temporary file is removed and the old file stays whole. A target that exists
// and may not be written by this process (a read-only file, a file of another
// user) is not replaced, nor is anything that is not a file (a FIFO, a
// device, a folder); a symbolic link at the name is replaced by the file.
//
// Every failure says why, with the system's reason where there is one ("No
// space left on device", "Permission denied", ...), for "cannot write <path>:
// <reason>".
//
// QSaveFile is not enough: a buffered QSaveFile writes its last buffer inside
// commit() and, in Qt 6.4, renames the cut-off file over the old one when that
// write falls short (a full disk).
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <optional>

namespace kestrova::platform {

// The file calls the writer makes. Tests replace them to make a write fall
// short or the final sync fail; everything else uses the system calls.
struct FileCalls {
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
};
const FileCalls& SystemFileCalls();

class AtomicFileWriter {
 public:
  // Fills the file. Returns false to abandon the save; a write that failed
  // abandons it too, whatever the callback returns.
  using Fill = std::function<bool(QIODevice& out)>;

  explicit AtomicFileWriter(const FileCalls& calls = SystemFileCalls()) : calls_(calls) {}

  // The mode of the new file. Unset: the old file's mode, or for a new file
  // 0666 less the umask, as any newly created file gets.
  void SetPermissions(mode_t mode) { mode_ = mode; }

  bool Write(const QString& path, const QByteArray& bytes);
  bool Write(const QString& path, const Fill& fill);

  // Why the last write failed (never empty after a failure); empty after a
  // success.
  const QString& ErrorString() const { return error_; }

 private:
  const FileCalls& calls_;
  std::optional<mode_t> mode_;
  QString error_;
};

// The same for callers that need nothing but the outcome and the reason;
// `error`, when given, gets the reason of every failure.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
bool WriteFileAtomically(const QString& path, const AtomicFileWriter::Fill& fill, QString* error = nullptr);

// A file the user named (the target of an export). A symbolic link is
// followed: the file it leads to is replaced as above, and the link stays. A
// FIFO or a character device (a pipe, a terminal, /dev/null) is written as a
// stream, never replaced by a file; a FIFO nobody reads yet is waited for, as
// a shell's redirection waits. A folder, a socket or a block device is
// refused.
bool WriteNamedFile(const QString& path, const AtomicFileWriter::Fill& fill, QString* error = nullptr);

}  // namespace kestrova::platform
