#include "platform/dialogs/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace kestrova::platform {

namespace {

Dialogs* installed = nullptr;

QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// The answer of a box closed without a button: Escape or the close box.
MessageAnswer EscapeAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
    case MessageButtons::RetryCancel: return MessageAnswer::Cancel;
  }
  return MessageAnswer::Cancel;
}

MessageAnswer FromQt(int button, MessageButtons buttons) {
  switch (button) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Retry: return MessageAnswer::Retry;
    default: return EscapeAnswer(buttons);
  }
}

template <typename T>
bool TakeFront(std::deque<T>& queue, T& out) {
  if (queue.empty()) return false;
  out = std::move(queue.front());
  queue.pop_front();
  return true;
}

}  // namespace

QStringList NameFiltersFromPipeText(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QString patterns = parts[i + 1].trimmed();
    patterns.replace(u';', u' ');
    if (description.contains(u'(' + patterns + u')')) {
      result << description;
    } else {
      result << (description.isEmpty() ? patterns : description + QStringLiteral(" (") + patterns + u')');
    }
  }
  return result;
}

// QtDialogs ----------------------------------------------------------------

MessageAnswer QtDialogs::MessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                                    MessageButtons buttons) {
  // Lines may be separated by bare carriage returns; a label breaks on LF.
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox box(ToQt(icon), caption, shown, ToQt(buttons), owner);
  box.setTextFormat(Qt::PlainText);
  if (buttons == MessageButtons::YesNo) box.setEscapeButton(QMessageBox::No);
  return FromQt(box.exec(), buttons);
}

void QtDialogs::About(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox::about(owner, caption, text);
}

QString QtDialogs::SaveFileName(QWidget* owner, const SaveFileRequest& request) {
  const QString folder = request.folder.isEmpty() ? lastSaveFolder_ : request.folder;
  QFileDialog dialog(owner, request.title, folder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  dialog.setSizeGripEnabled(true);
  const QStringList filters = NameFiltersFromPipeText(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExtension.isEmpty()) dialog.setDefaultSuffix(request.defaultExtension);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QString chosen = dialog.selectedFiles().value(0);
  if (!chosen.isEmpty()) lastSaveFolder_ = QFileInfo(chosen).absolutePath();
  return chosen;
}

QColor QtDialogs::ChooseColor(QWidget* owner, const QColor& initial, const QString& title) {
  return QColorDialog::getColor(initial, owner, title);
}

QStringList QtDialogs::OpenPaths(QWidget* owner, const OpenPathsRequest& request) {
  const QString folder = request.folder.isEmpty() ? lastOpenFolder_ : request.folder;
  QFileDialog dialog(owner, request.title, folder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.chooseFolder ? QFileDialog::Directory : QFileDialog::ExistingFiles);
  if (request.chooseFolder) dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setSizeGripEnabled(true);
  const QStringList filters = NameFiltersFromPipeText(request.filter);
  if (!request.chooseFolder && !filters.isEmpty()) dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (!chosen.isEmpty()) {
    const QFileInfo first(chosen.front());
    lastOpenFolder_ = request.chooseFolder ? first.absoluteFilePath() : first.absolutePath();
  }
  return chosen;
}

// RecordingDialogs ---------------------------------------------------------

void RecordingDialogs::Clear() {
  calls_.clear();
  answers_.clear();
  fileNames_.clear();
  colors_.clear();
  paths_.clear();
}

MessageAnswer RecordingDialogs::MessageBox(QWidget* owner, const QString& text, const QString& caption,
                                           MessageIcon icon, MessageButtons buttons) {
  Call call;
  call.kind = Kind::MessageBox;
  call.owner = owner;
  call.text = text;
  call.caption = caption;
  call.icon = icon;
  call.buttons = buttons;
  if (!TakeFront(answers_, call.answer)) call.answer = EscapeAnswer(buttons);
  calls_.append(call);
  return call.answer;
}

void RecordingDialogs::About(QWidget* owner, const QString& caption, const QString& text) {
  Call call;
  call.kind = Kind::About;
  call.owner = owner;
  call.text = text;
  call.caption = caption;
  calls_.append(call);
}

QString RecordingDialogs::SaveFileName(QWidget* owner, const SaveFileRequest& request) {
  Call call;
  call.kind = Kind::SaveFile;
  call.owner = owner;
  call.caption = request.title;
  call.saveRequest = request;
  TakeFront(fileNames_, call.fileName);
  calls_.append(call);
  return call.fileName;
}

QColor RecordingDialogs::ChooseColor(QWidget* owner, const QColor& initial, const QString& title) {
  Call call;
  call.kind = Kind::Color;
  call.owner = owner;
  call.caption = title;
  call.initialColor = initial;
  TakeFront(colors_, call.color);
  calls_.append(call);
  return call.color;
}

QStringList RecordingDialogs::OpenPaths(QWidget* owner, const OpenPathsRequest& request) {
  Call call;
  call.kind = Kind::OpenPaths;
  call.owner = owner;
  call.caption = request.title;
  call.openRequest = request;
  TakeFront(paths_, call.paths);
  calls_.append(call);
  return call.paths;
}

// The installed dialogs ----------------------------------------------------

Dialogs& dialogs() {
  if (installed != nullptr) return *installed;
  static QtDialogs qtDialogs;
  return qtDialogs;
}

void setDialogs(Dialogs* replacement) { installed = replacement; }

ScopedDialogs::ScopedDialogs(Dialogs* replacement) : previous_(installed) { installed = replacement; }

ScopedDialogs::~ScopedDialogs() { installed = previous_; }

}  // namespace kestrova::platform
