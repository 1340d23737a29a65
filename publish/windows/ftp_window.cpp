#include "publish/windows/ftp_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "platform/dialogs/dialogs.h"
#include "platform/widgets/password_edit.h"
#include "platform/widgets/window_parts.h"
#include "publish/ftp/ftp_uploader.h"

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

  hostLabel_ = platform::widgets::Named(new QLabel(panel), "Label1");
  hostEdit_ = Edit(panel, "EdtFtpHost");
  userLabel_ = platform::widgets::Named(new QLabel(panel), "Label2");
  userEdit_ = Edit(panel, "edtFtpUser");
  passwordLabel_ = platform::widgets::Named(new QLabel(panel), "Label3");
  passwordEdit_ = Edit(panel, "edtFtpPassword");
  platform::widgets::ShowPasswordAsStars(*passwordEdit_);
  testButton_ = platform::widgets::Named(new QPushButton(QStringLiteral("Test"), panel), "Button1");
  serverDirLabel_ = platform::widgets::Named(new QLabel(panel), "Label4");
  serverDirEdit_ = Edit(panel, "Edit1");
  statusLabel_ = platform::widgets::Named(new QLabel(panel), "Label5");
  statusPanel_ = platform::widgets::Named(new QLabel(panel), "FTPstatusPanel");
  statusPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  statusPanel_->setMinimumWidth(220);
  uploadPressureGraphBox_ = platform::widgets::Named(new QCheckBox(panel), "CheckBox1");
  pressureGraphNameEdit_ = Edit(panel, "Edit2");
  uploadTemperatureGraphBox_ = platform::widgets::Named(new QCheckBox(panel), "CheckBox2");
  temperatureGraphNameEdit_ = Edit(panel, "Edit3");
  uploadBarometerBox_ = platform::widgets::Named(new QCheckBox(panel), "CheckBox3");
  barometerNameEdit_ = Edit(panel, "Edit4");
  uploadThermometerBox_ = platform::widgets::Named(new QCheckBox(panel), "CheckBox4");
  thermometerNameEdit_ = Edit(panel, "Edit5");
  intervalGroup_ = platform::widgets::Named(new platform::widgets::RadioGroup(panel, 3), "RadioGroup1");
  intervalGroup_->setItems(QStringList(14, QString()));

  auto* g = new QGridLayout(panel);
  int row = 0;
  for (auto [label, edit] : {std::pair<QWidget*, QWidget*>{hostLabel_, hostEdit_},
                             {userLabel_, userEdit_},
                             {passwordLabel_, passwordEdit_}}) {
    g->addWidget(label, row, 0);
    g->addWidget(edit, row++, 1);
  }
  g->addWidget(testButton_, row++, 1, Qt::AlignLeft);
  g->addWidget(serverDirLabel_, row, 0);
  g->addWidget(serverDirEdit_, row++, 1);
  g->addWidget(statusLabel_, row, 0);
  g->addWidget(statusPanel_, row++, 1);
  for (auto [box, edit] : {std::pair<QWidget*, QWidget*>{uploadPressureGraphBox_, pressureGraphNameEdit_},
                           {uploadTemperatureGraphBox_, temperatureGraphNameEdit_},
                           {uploadBarometerBox_, barometerNameEdit_},
                           {uploadThermometerBox_, thermometerNameEdit_}}) {
    g->addWidget(box, row, 0);
    g->addWidget(edit, row++, 1);
  }
  g->addWidget(intervalGroup_, row, 0, 1, 2);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(panel);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  language::ApplyBuiltInWindowTexts(this, u"TForm2");
  if (pressureGraphNameEdit_->text().isEmpty()) pressureGraphNameEdit_->setText("Pressure.png");
  if (temperatureGraphNameEdit_->text().isEmpty()) temperatureGraphNameEdit_->setText("Temperature.png");
  if (barometerNameEdit_->text().isEmpty()) barometerNameEdit_->setText("Barometer.png");
  if (thermometerNameEdit_->text().isEmpty()) thermometerNameEdit_->setText("Thermometer.png");

  connect(testButton_, &QPushButton::clicked, this, &TForm2::Button1Click);
  ConnectToModel();
  connect(&settings_, &settings::SettingsModel::loaded, this, &TForm2::LoadControls);
  connect(&uploads_, &FtpUploads::status, statusPanel_, &QLabel::setText);
  connect(&uploads_, &FtpUploads::started, this, [this] { testButton_->setEnabled(false); });
  connect(&uploads_, &FtpUploads::finished, this, &TForm2::TransferFinished);
}

void TForm2::ConnectToModel() {
  using S = settings::StationSettings;
  settings::SettingsModel* m = &settings_;
  auto text = [m](QLineEdit* edit, QString S::*field) {
    connect(edit, &QLineEdit::textChanged, m, [m, field](const QString& t) { m->Set(field, t); });
  };
  text(hostEdit_, &S::ftpHost);
  text(userEdit_, &S::ftpUser);
  text(passwordEdit_, &S::ftpPassword);
  text(serverDirEdit_, &S::ftpServerDir);
  text(pressureGraphNameEdit_, &S::ftpPressureGraphName);
  text(temperatureGraphNameEdit_, &S::ftpTemperatureGraphName);
  text(barometerNameEdit_, &S::ftpBarometerName);
  text(thermometerNameEdit_, &S::ftpThermometerName);
  for (QCheckBox* box :
       {uploadPressureGraphBox_, uploadTemperatureGraphBox_, uploadBarometerBox_, uploadThermometerBox_}) {
    connect(box, &QCheckBox::toggled, m, [this, m] {
      m->Set(&S::ftpUploadPictures,
             settings::FtpPictures{uploadPressureGraphBox_->isChecked(), uploadTemperatureGraphBox_->isChecked(),
                                   uploadBarometerBox_->isChecked(), uploadThermometerBox_->isChecked()});
    });
  }
  connect(intervalGroup_, &platform::widgets::RadioGroup::itemIndexChanged, m,
          [m](int i) { m->Set(&S::ftpUploadInterval, i); });
}

void TForm2::LoadControls() {
  const settings::StationSettings v = settings_.Values();  // a copy: filling a control changes the model
  const auto setText = [](QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
  };
  setText(barometerNameEdit_, v.ftpBarometerName);
  setText(hostEdit_, v.ftpHost);
  setText(passwordEdit_, v.ftpPassword);
  setText(pressureGraphNameEdit_, v.ftpPressureGraphName);
  setText(serverDirEdit_, v.ftpServerDir);
  setText(temperatureGraphNameEdit_, v.ftpTemperatureGraphName);
  setText(thermometerNameEdit_, v.ftpThermometerName);
  intervalGroup_->setItemIndex(v.ftpUploadInterval);
  uploadPressureGraphBox_->setChecked(v.ftpUploadPictures.pressureGraph);
  uploadTemperatureGraphBox_->setChecked(v.ftpUploadPictures.temperatureGraph);
  uploadBarometerBox_->setChecked(v.ftpUploadPictures.barometer);
  uploadThermometerBox_->setChecked(v.ftpUploadPictures.thermometer);
  setText(userEdit_, v.ftpUser);
}

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LoadControls();
}

void TForm2::TransferFinished(FtpRunResult result) {
  testButton_->setEnabled(true);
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
