// The one way every window asks the user something: message boxes, the About
// box, the save-file dialog and the colour dialog. The program runs on
// QtDialogs; tests install a RecordingDialogs, which answers at once from a
// queue and keeps a record of every call.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>

class QWidget;

namespace kestrova::platform {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry };

struct SaveFileRequest {
  QString title;
  QString folder;            // start here; empty: where the last save dialog was
  QString fileName;          // proposed name, may be empty
  QString filter;            // "Text files (*.txt)|*.txt[|description|pattern...]"
  QString defaultExtension;  // added to a name typed without one; no dot ("txt")
  bool confirmOverwrite = true;
};

// Files to read, or a folder.
struct OpenPathsRequest {
  QString title;
  QString folder;             // start here; empty: where the last open dialog was
  QString filter;             // as for SaveFileRequest; ignored for a folder
  bool chooseFolder = false;  // one folder instead of files
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal message box. `owner` null: a box of its own, owned by no window.
  virtual MessageAnswer MessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                                   MessageButtons buttons = MessageButtons::Ok) = 0;
  // The About box: caption and text (may hold simple rich text).
  virtual void About(QWidget* owner, const QString& caption, const QString& text) = 0;
  // The chosen file name, or empty when the user cancelled.
  virtual QString SaveFileName(QWidget* owner, const SaveFileRequest& request) = 0;
  // The chosen colour, or an invalid QColor when the user cancelled.
  virtual QColor ChooseColor(QWidget* owner, const QColor& initial, const QString& title = QString()) = 0;
  // The chosen existing files (or the one folder), or none when the user
  // cancelled.
  virtual QStringList OpenPaths(QWidget* /*owner*/, const OpenPathsRequest& /*request*/) { return {}; }
};

// "desc|pattern|desc|pattern" as name filters for a file dialog:
// "Text files (*.txt)|*.txt" gives "Text files (*.txt)"; a description
// without its pattern in brackets gets it added; ';' between patterns becomes
// a blank.
QStringList NameFiltersFromPipeText(const QString& filter);

// The dialogs on Qt widgets (QMessageBox, QFileDialog, QColorDialog).
class QtDialogs : public Dialogs {
 public:
  MessageAnswer MessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                           MessageButtons buttons = MessageButtons::Ok) override;
  void About(QWidget* owner, const QString& caption, const QString& text) override;
  QString SaveFileName(QWidget* owner, const SaveFileRequest& request) override;
  QColor ChooseColor(QWidget* owner, const QColor& initial, const QString& title = QString()) override;
  QStringList OpenPaths(QWidget* owner, const OpenPathsRequest& request) override;

 private:
  QString lastSaveFolder_;
  QString lastOpenFolder_;
};

// For tests: answers without showing anything and records every call.
// Without a queued answer a message box answers as if closed with Escape
// (Cancel where offered, else No, else Ok), a save dialog as cancelled
// (empty name), a colour dialog as cancelled (invalid colour) and an open
// dialog as cancelled (no path).
class RecordingDialogs : public Dialogs {
 public:
  enum class Kind { MessageBox, About, SaveFile, Color, OpenPaths };
  struct Call {
    Kind kind = Kind::MessageBox;
    QWidget* owner = nullptr;
    QString text;
    QString caption;  // message caption, About caption, dialog title
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    SaveFileRequest saveRequest;
    OpenPathsRequest openRequest;
    QColor initialColor;
    // What was answered.
    MessageAnswer answer = MessageAnswer::Ok;
    QString fileName;
    QColor color;
    QStringList paths;
  };

  void SetNextAnswer(MessageAnswer answer) { answers_.push_back(answer); }
  void SetNextFileName(const QString& fileName) { fileNames_.push_back(fileName); }
  void SetNextColor(const QColor& color) { colors_.push_back(color); }
  void SetNextPaths(const QStringList& paths) { paths_.push_back(paths); }

  const QList<Call>& Calls() const { return calls_; }
  // The last call; a default Call when there was none.
  Call LastCall() const { return calls_.isEmpty() ? Call{} : calls_.back(); }
  void Clear();

  MessageAnswer MessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                           MessageButtons buttons = MessageButtons::Ok) override;
  void About(QWidget* owner, const QString& caption, const QString& text) override;
  QString SaveFileName(QWidget* owner, const SaveFileRequest& request) override;
  QColor ChooseColor(QWidget* owner, const QColor& initial, const QString& title = QString()) override;
  QStringList OpenPaths(QWidget* owner, const OpenPathsRequest& request) override;

 private:
  QList<Call> calls_;
  std::deque<MessageAnswer> answers_;
  std::deque<QString> fileNames_;
  std::deque<QColor> colors_;
  std::deque<QStringList> paths_;
};

// The dialogs in use: the one installed with setDialogs, else a QtDialogs.
Dialogs& dialogs();
// Installs `replacement` (not owned; nullptr goes back to QtDialogs).
void setDialogs(Dialogs* replacement);

// Installs a set of dialogs for the lifetime of the object, then puts the
// previous one back.
class ScopedDialogs {
 public:
  explicit ScopedDialogs(Dialogs* replacement);
  ~ScopedDialogs();
  ScopedDialogs(const ScopedDialogs&) = delete;
  ScopedDialogs& operator=(const ScopedDialogs&) = delete;

 private:
  Dialogs* previous_;
};

}  // namespace kestrova::platform
