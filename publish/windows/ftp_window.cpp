#include "platform/widgets/window_parts.h"
#include "publish/windows/ftp_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

#include "platform/dialogs/dialogs.h"
#include "publish/ftp/ftp_uploader.h"
#include "language/language.h"
#include "platform/widgets/password_edit.h"
#include "language/widgets/window_texts.h"

namespace kestrova::publish {
namespace {
QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = platform::widgets::Named(new QLineEdit(parent), name);
  e->setStyleSheet(platform::widgets::kFieldStyle);
  return e;
}
}  // namespace

TForm2::TForm2(settings::SettingsModel& settings, FtpUploads& uploads, QWidget* parent, platform::WindowSeams seams)
    : QDialog(parent), settings_(settings), uploads_(uploads), seams_(std::move(seams)) {
  setObjectName("TForm2");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* panel = platform::widgets::Named(new QFrame(this), "Panel1");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);

  Label1 = platform::widgets::Named(new QLabel(panel), "Label1");
  EdtFtpHost = Edit(panel, "EdtFtpHost");
  Label2 = platform::widgets::Named(new QLabel(panel), "Label2");
  edtFtpUser = Edit(panel, "edtFtpUser");
  Label3 = platform::widgets::Named(new QLabel(panel), "Label3");
  edtFtpPassword = Edit(panel, "edtFtpPassword");
  platform::widgets::ShowPasswordAsStars(*edtFtpPassword);
  Button1 = platform::widgets::Named(new QPushButton(QStringLiteral("Test"), panel), "Button1");
  Label4 = platform::widgets::Named(new QLabel(panel), "Label4");
  Edit1 = Edit(panel, "Edit1");
  Label5 = platform::widgets::Named(new QLabel(panel), "Label5");
  FTPstatusPanel = platform::widgets::Named(new QLabel(panel), "FTPstatusPanel");
  FTPstatusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  FTPstatusPanel->setMinimumWidth(220);
  CheckBox1 = platform::widgets::Named(new QCheckBox(panel), "CheckBox1");
  Edit2 = Edit(panel, "Edit2");
  CheckBox2 = platform::widgets::Named(new QCheckBox(panel), "CheckBox2");
  Edit3 = Edit(panel, "Edit3");
  CheckBox3 = platform::widgets::Named(new QCheckBox(panel), "CheckBox3");
  Edit4 = Edit(panel, "Edit4");
  CheckBox4 = platform::widgets::Named(new QCheckBox(panel), "CheckBox4");
  Edit5 = Edit(panel, "Edit5");
  RadioGroup1 = platform::widgets::Named(new platform::widgets::RadioGroup(panel, 3), "RadioGroup1");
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
  ConnectToModel();
  connect(&settings_, &settings::SettingsModel::loaded, this, &TForm2::LoadControls);
  connect(&uploads_, &FtpUploads::status, FTPstatusPanel, &QLabel::setText);
  connect(&uploads_, &FtpUploads::started, this, [this] { Button1->setEnabled(false); });
  connect(&uploads_, &FtpUploads::finished, this, &TForm2::TransferFinished);
}

void TForm2::ConnectToModel() {
  using S = settings::StationSettings;
  settings::SettingsModel* m = &settings_;
  auto text = [m](QLineEdit* edit, QString S::*field) {
    connect(edit, &QLineEdit::textChanged, m, [m, field](const QString& t) { m->Set(field, t); });
  };
  text(EdtFtpHost, &S::ftpHost);
  text(edtFtpUser, &S::ftpUser);
  text(edtFtpPassword, &S::ftpPassword);
  text(Edit1, &S::ftpServerDir);
  text(Edit2, &S::ftpPressureGraphName);
  text(Edit3, &S::ftpTemperatureGraphName);
  text(Edit4, &S::ftpBarometerName);
  text(Edit5, &S::ftpThermometerName);
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) {
    connect(box, &QCheckBox::toggled, m, [this, m] {
      m->Set(&S::ftpUploadPictures, settings::FtpPictures{CheckBox1->isChecked(), CheckBox2->isChecked(),
                                                          CheckBox3->isChecked(), CheckBox4->isChecked()});
    });
  }
  connect(RadioGroup1, &platform::widgets::RadioGroup::itemIndexChanged, m,
          [m](int i) { m->Set(&S::ftpUploadInterval, i); });
}

void TForm2::LoadControls() {
  const settings::StationSettings v = settings_.Values();  // a copy: filling a control changes the model
  const auto setText = [](QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
  };
  setText(Edit4, v.ftpBarometerName);
  setText(EdtFtpHost, v.ftpHost);
  setText(edtFtpPassword, v.ftpPassword);
  setText(Edit2, v.ftpPressureGraphName);
  setText(Edit1, v.ftpServerDir);
  setText(Edit3, v.ftpTemperatureGraphName);
  setText(Edit5, v.ftpThermometerName);
  RadioGroup1->setItemIndex(v.ftpUploadInterval);
  CheckBox1->setChecked(v.ftpUploadPictures.pressureGraph);
  CheckBox2->setChecked(v.ftpUploadPictures.temperatureGraph);
  CheckBox3->setChecked(v.ftpUploadPictures.barometer);
  CheckBox4->setChecked(v.ftpUploadPictures.thermometer);
  setText(edtFtpUser, v.ftpUser);
}

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LoadControls();
}

void TForm2::TransferFinished(FtpRunResult result) {
  Button1->setEnabled(true);
  if (result == FtpRunResult::TestPassed) {
    using language::TextId;
    seams_.Ask().MessageBox(this, language::Tr(TextId::TForm2_TestOkMessage),
                                   language::Tr(TextId::TForm2_TestOkCaption), platform::MessageIcon::Information);
  }
}

void TForm2::Button1Click() {
  const settings::StationSettings& v = settings_.Values();
  if (v.ftpHost.isEmpty() || v.ftpUser.isEmpty() || v.ftpPassword.isEmpty()) {
    using language::TextId;
    seams_.Ask().MessageBox(this, language::Tr(TextId::TForm2_FillAllFieldsMessage),
                                   language::Tr(TextId::TForm2_FillAllFieldsCaption), platform::MessageIcon::Error);
    return;
  }
  // Measuring goes on while the test runs: nothing of it waits on this thread.
  uploads_.Transfer({}, true);
}

}  // namespace kestrova::publish
