#include "window_parts.h"
#include "ftp_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

#include "curl_ftp_session.h"
#include "dialogs.h"
#include "ftp_uploader.h"
#include "language.h"
#include "window_texts.h"

namespace kestrova::publish {
namespace {
QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = widgets::Named(new QLineEdit(parent), name);
  e->setStyleSheet(widgets::kFieldStyle);
  return e;
}
}  // namespace

TForm2::TForm2(QWidget* parent)
    : QDialog(parent),
      publisher_([this]() -> std::unique_ptr<FtpSession> {
        return sessionFactory_ ? sessionFactory_() : std::make_unique<CurlFtpSession>();
      },
                 {[this](const QString& text) { FTPstatusPanel->setText(text); },
                  [this](FtpRunResult result) { TransferFinished(result); }}) {
  setObjectName("TForm2");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* panel = widgets::Named(new QFrame(this), "Panel1");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);

  Label1 = widgets::Named(new QLabel(panel), "Label1");
  EdtFtpHost = Edit(panel, "EdtFtpHost");
  Label2 = widgets::Named(new QLabel(panel), "Label2");
  edtFtpUser = Edit(panel, "edtFtpUser");
  Label3 = widgets::Named(new QLabel(panel), "Label3");
  edtFtpPassword = Edit(panel, "edtFtpPassword");
  edtFtpPassword->setEchoMode(QLineEdit::Password);
  Button1 = widgets::Named(new QPushButton(QStringLiteral("Test"), panel), "Button1");
  Label4 = widgets::Named(new QLabel(panel), "Label4");
  Edit1 = Edit(panel, "Edit1");
  Label5 = widgets::Named(new QLabel(panel), "Label5");
  FTPstatusPanel = widgets::Named(new QLabel(panel), "FTPstatusPanel");
  FTPstatusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  FTPstatusPanel->setMinimumWidth(220);
  CheckBox1 = widgets::Named(new QCheckBox(panel), "CheckBox1");
  Edit2 = Edit(panel, "Edit2");
  CheckBox2 = widgets::Named(new QCheckBox(panel), "CheckBox2");
  Edit3 = Edit(panel, "Edit3");
  CheckBox3 = widgets::Named(new QCheckBox(panel), "CheckBox3");
  Edit4 = Edit(panel, "Edit4");
  CheckBox4 = widgets::Named(new QCheckBox(panel), "CheckBox4");
  Edit5 = Edit(panel, "Edit5");
  RadioGroup1 = widgets::Named(new widgets::RadioGroup(panel, 3), "RadioGroup1");
  RadioGroup1->setItems(QStringList(14, QString()));

  auto* g = new QGridLayout(panel);
  int row = 0;
  for (auto [label, edit] : {std::pair<QWidget*, QWidget*>{Label1, EdtFtpHost}, {Label2, edtFtpUser},
                             {Label3, edtFtpPassword}}) {
    g->addWidget(label, row, 0);
    g->addWidget(edit, row++, 1);
  }
  g->addWidget(Button1, row++, 1, Qt::AlignLeft);
  g->addWidget(Label4, row, 0);
  g->addWidget(Edit1, row++, 1);
  g->addWidget(Label5, row, 0);
  g->addWidget(FTPstatusPanel, row++, 1);
  for (auto [box, edit] : {std::pair<QWidget*, QWidget*>{CheckBox1, Edit2}, {CheckBox2, Edit3},
                           {CheckBox3, Edit4}, {CheckBox4, Edit5}}) {
    g->addWidget(box, row, 0);
    g->addWidget(edit, row++, 1);
  }
  g->addWidget(RadioGroup1, row, 0, 1, 2);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(panel);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  language::ApplyBuiltInWindowTexts(this, u"TForm2");
  if (Edit2->text().isEmpty()) Edit2->setText("Pressure.png");
  if (Edit3->text().isEmpty()) Edit3->setText("Temperature.png");
  if (Edit4->text().isEmpty()) Edit4->setText("Barometer.png");
  if (Edit5->text().isEmpty()) Edit5->setText("Thermometer.png");

  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

void TForm2::FtpTransfer(const QString& PressureGraphFile, const QString& TemperatureGraphFile,
                         const QString& BarometerFile, const QString& ThermometerFile, bool TestOnly) {
  FtpRunSettings settings;
  settings.host = EdtFtpHost->text();
  settings.user = edtFtpUser->text();
  settings.password = edtFtpPassword->text();
  settings.directory = Edit1->text();
  settings.testOnly = TestOnly;
  settings.pictures = {FtpSlot{CheckBox1->isChecked(), Edit2->text(), PressureGraphFile},
                       FtpSlot{CheckBox2->isChecked(), Edit3->text(), TemperatureGraphFile},
                       FtpSlot{CheckBox3->isChecked(), Edit4->text(), BarometerFile},
                       FtpSlot{CheckBox4->isChecked(), Edit5->text(), ThermometerFile}};
  if (publisher_.Start(settings)) Button1->setEnabled(false);
}

void TForm2::TransferFinished(FtpRunResult result) {
  Button1->setEnabled(true);
  if (result == FtpRunResult::TestPassed) {
    using language::TextId;
    platform::dialogs().messageBox(this, language::Tr(TextId::TForm2_TestOkMessage),
                                   language::Tr(TextId::TForm2_TestOkCaption), platform::MessageIcon::Information);
  }
}

void TForm2::Button1Click() {
  if (EdtFtpHost->text().isEmpty() || edtFtpUser->text().isEmpty() || edtFtpPassword->text().isEmpty()) {
    using language::TextId;
    platform::dialogs().messageBox(this, language::Tr(TextId::TForm2_FillAllFieldsMessage),
                                   language::Tr(TextId::TForm2_FillAllFieldsCaption), platform::MessageIcon::Error);
    return;
  }
  // Measuring goes on while the test runs: nothing of it waits on this thread.
  FtpTransfer(QString(), QString(), QString(), QString(), true);
}

}  // namespace kestrova::publish
