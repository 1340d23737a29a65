#include "archive/window/export_window.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "archive/csv_export.h"
#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "platform/files/atomic_file_writer.h"
#include "platform/widgets/window_parts.h"

namespace kestrova::archive {
namespace {

using language::TextId;
using language::Tr;
using platform::widgets::Named;

constexpr char16_t kWindowName[] = u"ExportWindow";

QDateEdit* DateEdit(QWidget* parent, const char* name) {
  auto* edit = Named(new QDateEdit(parent), name);
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
  edit->setStyleSheet(platform::widgets::kFieldStyle);
  return edit;
}

struct Written {
  bool ok = false;
  QString error;
};

}  // namespace

ExportWindow::ExportWindow(QWidget* parent, platform::WindowSeams seams) : QDialog(parent), seams_(std::move(seams)) {
  setObjectName(QString::fromUtf16(kWindowName));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  fromLabel_ = Named(new QLabel(this), "Label1");
  fromDate_ = DateEdit(this, "DateEdit1");
  toLabel_ = Named(new QLabel(this), "Label2");
  toDate_ = DateEdit(this, "DateEdit2");
  rowsLabel_ = Named(new QLabel(this), "Label3");
  rowsCombo_ = Named(new QComboBox(this), "ComboBox1");
  platform::widgets::ShowAsField(*rowsCombo_);
  rowsCombo_->addItems(language::BuiltInItemTexts(kWindowName, u"ComboBox1"));
  statusPanel_ = Named(new QLabel(this), "StatusPanel");
  statusPanel_->setWordWrap(true);
  statusPanel_->setMinimumWidth(360);
  statusPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  statusPanel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  exportButton_ = Named(new QPushButton(this), "Button1");
  closeButton_ = Named(new QPushButton(this), "Button2");

  auto* g = new QGridLayout;
  int row = 0;
  for (auto [label, field] :
       {std::pair<QWidget*, QWidget*>{fromLabel_, fromDate_}, {toLabel_, toDate_}, {rowsLabel_, rowsCombo_}}) {
    g->addWidget(label, row, 0);
    g->addWidget(field, row++, 1);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(exportButton_);
  buttons->addWidget(closeButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(g);
  layout->addWidget(statusPanel_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  language::ApplyBuiltInWindowTexts(this, kWindowName);
  const QDate today = seams_.Today();
  SetRange(today.addDays(1 - today.day()), today);
  connect(exportButton_, &QPushButton::clicked, this, &ExportWindow::Button1Click);
  connect(closeButton_, &QPushButton::clicked, this, &ExportWindow::reject);
}

ExportWindow::~ExportWindow() = default;

void ExportWindow::SetArchive(StoreFactory open, const QString& station) {
  station_ = open ? station : QString();
  if (!open) {
  } else if (queries_) {
    queries_->Reopen(std::move(open));
  } else {
    queries_ = std::make_unique<ArchiveQueries>(std::move(open));
  }
  exportButton_->setEnabled(!station_.isEmpty());
  statusPanel_->setText(station_.isEmpty() ? Tr(TextId::HistoryWindow_NoStationStatus) : QString());
}

void ExportWindow::SetRange(const QDate& first, const QDate& last) {
  fromDate_->setDate(first);
  toDate_->setDate(last);
}

qint64 ExportWindow::StepSeconds() const {
  const int i = rowsCombo_->currentIndex();
  return i >= 0 && i < int(std::size(kExportSteps)) ? kExportSteps[i] : 0;
}

void ExportWindow::ApplyLanguage() {
  if (const auto language = language::KnownLanguage(language::CurrentLanguage()))
    language::ApplyWindowTexts(this, kWindowName, *language);
}

void ExportWindow::Button1Click() {
  platform::SaveFileRequest request;
  request.title = Tr(TextId::ExportWindow_SaveTitle);
  request.filter = Tr(TextId::ExportWindow_CsvFilter);
  request.defaultExtension = QStringLiteral("csv");
  request.fileName = QStringLiteral("%1_%2_%3.csv")
                         .arg(station_, fromDate_->date().toString(Qt::ISODate), toDate_->date().toString(Qt::ISODate));
  const QString path = seams_.Ask().SaveFileName(this, request);
  if (!path.isEmpty()) ExportTo(path);
}

bool ExportWindow::ExportTo(const QString& path) {
  const QDate first = fromDate_->date(), last = toDate_->date();
  if (first > last) {
    seams_.Ask().MessageBox(this, Tr(TextId::ExportWindow_RangeMessage), Tr(TextId::ExportWindow_InvalidCaption),
                            platform::MessageIcon::Error);
    return false;
  }
  if (!queries_ || station_.isEmpty() || writing_) return false;
  writing_ = true;
  exportButton_->setEnabled(false);
  const QString shown = QDir::toNativeSeparators(path);
  statusPanel_->setText(Tr(TextId::ExportWindow_WritingStatus).arg(shown));
  const TimeRange range = LocalDays(first, last);
  const qint64 step = StepSeconds();
  queries_->Run<Written>(
      this,
      [path, range, step, station = station_](ArchiveReader& reader) {
        Written result;
        QString exportError;
        platform::AtomicFileWriter writer;
        // A file that could not be filled whole is not left behind.
        result.ok = writer.Write(
            path, [&](QIODevice& out) { return ExportCsv(reader, station, range, step, out, &exportError); });
        result.error = exportError.isEmpty() ? writer.ErrorString() : exportError;
        return result;
      },
      [this, path, shown](Written result) {
        writing_ = false;
        exportButton_->setEnabled(!station_.isEmpty());
        statusPanel_->setText(result.ok ? Tr(TextId::ExportWindow_WrittenStatus).arg(shown)
                                        : Tr(TextId::ExportWindow_FailedStatus).arg(shown, result.error));
        emit exported(result.ok, path);
      });
  return true;
}

}  // namespace kestrova::archive
