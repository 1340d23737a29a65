#include "archive/window/import_window.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QVBoxLayout>

#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "platform/threads/answer.h"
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

  sourcesLabel_ = Named(new QLabel(this), "Label1");
  filesButton_ = Named(new QPushButton(this), "Button1");
  folderButton_ = Named(new QPushButton(this), "Button2");
  stationPanel_ = Named(new QLabel(this), "StationPanel");
  progressBar_ = Named(new QProgressBar(this), "ProgressBar1");
  progressBar_->setRange(0, 1);
  progressBar_->setValue(0);
  filePanel_ = Named(new QLabel(this), "FilePanel");
  filePanel_->setMinimumWidth(520);
  filePanel_->setTextFormat(Qt::PlainText);
  problemsLabel_ = Named(new QLabel(this), "Label2");
  problemsList_ = Named(new QPlainTextEdit(this), "ProblemsList");
  problemsList_->setReadOnly(true);
  problemsList_->setLineWrapMode(QPlainTextEdit::NoWrap);
  problemsList_->setMinimumHeight(140);
  summaryPanel_ = Named(new QLabel(this), "SummaryPanel");
  summaryPanel_->setWordWrap(true);
  summaryPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  summaryPanel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stopButton_ = Named(new QPushButton(this), "Button3");
  closeButton_ = Named(new QPushButton(this), "Button4");
  stopButton_->setEnabled(false);

  auto* choose = new QHBoxLayout;
  choose->addWidget(filesButton_);
  choose->addWidget(folderButton_);
  choose->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(stopButton_);
  buttons->addWidget(closeButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sourcesLabel_);
  layout->addLayout(choose);
  layout->addWidget(stationPanel_);
  layout->addWidget(progressBar_);
  layout->addWidget(filePanel_);
  layout->addWidget(problemsLabel_);
  layout->addWidget(problemsList_);
  layout->addWidget(summaryPanel_);
  layout->addLayout(buttons);

  language::ApplyBuiltInWindowTexts(this, kWindowName);
  connect(filesButton_, &QPushButton::clicked, this, &ImportWindow::Button1Click);
  connect(folderButton_, &QPushButton::clicked, this, &ImportWindow::Button2Click);
  connect(stopButton_, &QPushButton::clicked, this, &ImportWindow::Button3Click);
  connect(closeButton_, &QPushButton::clicked, this, &ImportWindow::reject);
}

ImportWindow::~ImportWindow() {
  stop_ = true;
  worker_.Stop();
}

void ImportWindow::SetArchive(StoreFactory open, const QString& station) {
  open_ = std::move(open);
  station_ = station;
  ShowStation();
}

void ImportWindow::ShowStation() {
  stationPanel_->setText(station_.isEmpty() ? Tr(TextId::HistoryWindow_NoStationStatus)
                                            : Tr(TextId::ImportWindow_StationStatus).arg(station_));
  for (QPushButton* b : {filesButton_, folderButton_}) b->setEnabled(!running_ && !station_.isEmpty() && open_);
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
  running_ = true;
  stop_ = false;
  problemsShown_ = 0;
  summary_ = {};
  problemsList_->clear();
  summaryPanel_->clear();
  filePanel_->clear();
  progressBar_->setRange(0, 0);  // busy until the files are counted
  stopButton_->setEnabled(true);
  ShowStation();
  // The import has a writer's store of its own, on its worker; what it
  // finds comes back here queued.
  using Outcome = std::pair<imports::ImportSummary, std::optional<QString>>;
  platform::RunThenAnswer(
      worker_, this,
      [this, open = open_, station = station_, paths]() -> Outcome {
        const std::unique_ptr<ArchiveStore> store = open(StoreRole::Writer);
        if (!store->Open()) return {{}, store->Error().detail};
        imports::ImportCallbacks callbacks;
        callbacks.progress = [this](const imports::ImportProgress& p) {
          platform::AnswerOn(this, [this, p] { Progress(p); });
          return !stop_;
        };
        callbacks.problem = [this](const imports::ImportProblem& p) {
          platform::AnswerOn(this, [this, p] { Problem(p); });
        };
        return {imports::Import(*store, station, paths, callbacks), std::nullopt};
      },
      [this](const Outcome& outcome) { Finished(outcome.first, outcome.second); });
}

void ImportWindow::Progress(const imports::ImportProgress& p) {
  progressBar_->setRange(0, p.fileCount);
  progressBar_->setValue(p.fileIndex);
  filePanel_->setText(Tr(TextId::ImportWindow_FileStatus).arg(p.fileIndex).arg(p.fileCount).arg(p.file));
}

void ImportWindow::Problem(const imports::ImportProblem& p) {
  if (++problemsShown_ > kProblemsShown) return;
  const QString file = QDir::toNativeSeparators(p.file);
  problemsList_->appendPlainText(p.line > 0 ? Tr(TextId::ImportWindow_ProblemLine).arg(file).arg(p.line).arg(p.what)
                                            : file + QStringLiteral(": ") + p.what);
  if (problemsShown_ == kProblemsShown) problemsList_->appendPlainText(QStringLiteral("..."));
}

void ImportWindow::Finished(const imports::ImportSummary& summary, const std::optional<QString>& cannotOpen) {
  running_ = false;
  summary_ = summary;
  stopButton_->setEnabled(false);
  progressBar_->setRange(0, std::max(1, summary.files + summary.filesUnreadable));
  progressBar_->setValue(progressBar_->maximum());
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
  summaryPanel_->setText(text);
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
