#include "archive/window/import_window.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QVBoxLayout>

#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "platform/widgets/window_parts.h"

namespace kestrova::archive {
namespace {

using language::TextId;
using language::Tr;
using platform::widgets::Named;

constexpr char16_t kWindowName[] = u"ImportWindow";
// Problems listed in the window at most; the summary counts them all.
constexpr int kProblemsShown = 500;

}  // namespace

ImportWindow::ImportWindow(QWidget* parent, platform::WindowSeams seams) : QDialog(parent), seams_(std::move(seams)) {
  setObjectName(QString::fromUtf16(kWindowName));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

  Label1 = Named(new QLabel(this), "Label1");
  Button1 = Named(new QPushButton(this), "Button1");
  Button2 = Named(new QPushButton(this), "Button2");
  StationPanel = Named(new QLabel(this), "StationPanel");
  ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  FilePanel = Named(new QLabel(this), "FilePanel");
  FilePanel->setMinimumWidth(520);
  FilePanel->setTextFormat(Qt::PlainText);
  Label2 = Named(new QLabel(this), "Label2");
  ProblemsList = Named(new QPlainTextEdit(this), "ProblemsList");
  ProblemsList->setReadOnly(true);
  ProblemsList->setLineWrapMode(QPlainTextEdit::NoWrap);
  ProblemsList->setMinimumHeight(140);
  SummaryPanel = Named(new QLabel(this), "SummaryPanel");
  SummaryPanel->setWordWrap(true);
  SummaryPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  SummaryPanel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Button3 = Named(new QPushButton(this), "Button3");
  Button4 = Named(new QPushButton(this), "Button4");
  Button3->setEnabled(false);

  auto* choose = new QHBoxLayout;
  choose->addWidget(Button1);
  choose->addWidget(Button2);
  choose->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button3);
  buttons->addWidget(Button4);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addLayout(choose);
  layout->addWidget(StationPanel);
  layout->addWidget(ProgressBar1);
  layout->addWidget(FilePanel);
  layout->addWidget(Label2);
  layout->addWidget(ProblemsList);
  layout->addWidget(SummaryPanel);
  layout->addLayout(buttons);

  language::ApplyBuiltInWindowTexts(this, kWindowName);
  connect(Button1, &QPushButton::clicked, this, &ImportWindow::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &ImportWindow::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &ImportWindow::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &ImportWindow::reject);
}

ImportWindow::~ImportWindow() {
  stop_ = true;
  Join();
}

void ImportWindow::Join() {
  if (worker_.joinable()) worker_.join();
}

void ImportWindow::SetArchive(StoreFactory open, const QString& station) {
  open_ = std::move(open);
  station_ = station;
  ShowStation();
}

void ImportWindow::ShowStation() {
  StationPanel->setText(station_.isEmpty() ? Tr(TextId::HistoryWindow_NoStationStatus)
                                           : Tr(TextId::ImportWindow_StationStatus).arg(station_));
  for (QPushButton* b : {Button1, Button2}) b->setEnabled(!running_ && !station_.isEmpty() && open_);
}

void ImportWindow::ApplyLanguage() {
  if (const auto language = language::KnownLanguage(language::CurrentLanguage()))
    language::ApplyWindowTexts(this, kWindowName, *language);
  ShowStation();
}

void ImportWindow::Button1Click() {
  platform::OpenPathsRequest request;
  request.title = Tr(TextId::ImportWindow_FilesTitle);
  request.filter = Tr(TextId::ImportWindow_FilesFilter);
  const QStringList paths = seams_.Ask().OpenPaths(this, request);
  if (!paths.isEmpty()) Import(paths);
}

void ImportWindow::Button2Click() {
  platform::OpenPathsRequest request;
  request.title = Tr(TextId::ImportWindow_FolderTitle);
  request.chooseFolder = true;
  const QStringList paths = seams_.Ask().OpenPaths(this, request);
  if (!paths.isEmpty()) Import(paths);
}

void ImportWindow::Button3Click() { stop_ = true; }

void ImportWindow::Import(const QStringList& paths) {
  if (running_ || station_.isEmpty() || !open_) return;
  Join();
  running_ = true;
  stop_ = false;
  problemsShown_ = 0;
  summary_ = {};
  ProblemsList->clear();
  SummaryPanel->clear();
  FilePanel->clear();
  ProgressBar1->setRange(0, 0);  // busy until the files are counted
  Button3->setEnabled(true);
  ShowStation();
  // The import has a writer's store of its own, on its own thread; what it
  // finds comes back here queued.
  worker_ = std::thread([this, open = open_, station = station_, paths] {
    const std::unique_ptr<ArchiveStore> store = open(StoreRole::Writer);
    if (!store->Open()) {
      const QString why = store->Error().detail;
      QMetaObject::invokeMethod(
          this, [this, why] { Finished({}, why); }, Qt::QueuedConnection);
      return;
    }
    imports::ImportCallbacks callbacks;
    callbacks.progress = [this](const imports::ImportProgress& p) {
      QMetaObject::invokeMethod(
          this, [this, p] { Progress(p); }, Qt::QueuedConnection);
      return !stop_;
    };
    callbacks.problem = [this](const imports::ImportProblem& p) {
      QMetaObject::invokeMethod(
          this, [this, p] { Problem(p); }, Qt::QueuedConnection);
    };
    const imports::ImportSummary summary = imports::Import(*store, station, paths, callbacks);
    QMetaObject::invokeMethod(
        this, [this, summary] { Finished(summary, std::nullopt); }, Qt::QueuedConnection);
  });
}

void ImportWindow::Progress(const imports::ImportProgress& p) {
  ProgressBar1->setRange(0, p.fileCount);
  ProgressBar1->setValue(p.fileIndex);
  FilePanel->setText(Tr(TextId::ImportWindow_FileStatus).arg(p.fileIndex).arg(p.fileCount).arg(p.file));
}

void ImportWindow::Problem(const imports::ImportProblem& p) {
  if (++problemsShown_ > kProblemsShown) return;
  const QString file = QDir::toNativeSeparators(p.file);
  ProblemsList->appendPlainText(p.line > 0 ? Tr(TextId::ImportWindow_ProblemLine).arg(file).arg(p.line).arg(p.what)
                                           : file + QStringLiteral(": ") + p.what);
  if (problemsShown_ == kProblemsShown) ProblemsList->appendPlainText(QStringLiteral("..."));
}

void ImportWindow::Finished(const imports::ImportSummary& summary, const std::optional<QString>& cannotOpen) {
  Join();
  running_ = false;
  summary_ = summary;
  Button3->setEnabled(false);
  ProgressBar1->setRange(0, std::max(1, summary.files + summary.filesUnreadable));
  ProgressBar1->setValue(ProgressBar1->maximum());
  QString text = Tr(TextId::ImportWindow_SummaryStatus)
                     .arg(summary.files)
                     .arg(summary.filesUnreadable)
                     .arg(summary.rowsAdded)
                     .arg(summary.rowsAlreadyThere)
                     .arg(summary.linesSkipped);
  if (cannotOpen) {
    summary_.completed = false;
    text = Tr(TextId::ImportWindow_CannotOpenStatus).arg(*cannotOpen);
  } else if (!summary.completed) {
    text += u'\n' + Tr(TextId::ImportWindow_StoppedStatus).arg(summary.stoppedAt);
  }
  SummaryPanel->setText(text);
  ShowStation();
  emit finished();
  if (closeWhenDone_) {
    closeWhenDone_ = false;
    QDialog::reject();
  }
}

void ImportWindow::reject() {
  // Closing the window while files are read stops the import after its file.
  if (running_) {
    stop_ = true;
    closeWhenDone_ = true;
    return;
  }
  QDialog::reject();
}

}  // namespace kestrova::archive
