// The FTP window "FTP Configuration": server, login, remote names of the four
// pictures and the upload interval. Its controls show the settings model
// and write every change back to it; the station's uploads show their
// statuses here, and the Test button starts a test run.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

#include "publish/ftp/ftp_uploads.h"

#include "platform/widgets/radio_group.h"
#include "settings/settings_model.h"
#include "platform/dialogs/window_seams.h"

namespace kestrova::publish {

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  // The program's settings model and the station's uploads; they outlive
  // the window.
  TForm2(settings::SettingsModel& settings, FtpUploads& uploads, QWidget* parent = nullptr,
         platform::WindowSeams seams = {});

  // The controls take the model's values.
  void LoadControls();

  // The Test button: a login and the server directory, off this thread;
  // disabled while a run goes.
  void Button1Click();

  QLabel* Label1;
  QLineEdit* EdtFtpHost;
  QLabel* Label2;
  QLineEdit* edtFtpUser;
  QLabel* Label3;
  QLineEdit* edtFtpPassword;
  QPushButton* Button1;
  QLabel* Label4;
  QLineEdit* Edit1;  // server directory
  QLabel* Label5;
  QLabel* FTPstatusPanel;
  QCheckBox* CheckBox1;
  QLineEdit* Edit2;  // remote name of the pressure graph
  QCheckBox* CheckBox2;
  QLineEdit* Edit3;  // temperature graph
  QCheckBox* CheckBox3;
  QLineEdit* Edit4;  // barometer picture
  QCheckBox* CheckBox4;
  QLineEdit* Edit5;  // thermometer picture
  platform::widgets::RadioGroup* RadioGroup1;  // upload interval

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ConnectToModel();
  void TransferFinished(FtpRunResult result);

  settings::SettingsModel& settings_;
  FtpUploads& uploads_;
  platform::WindowSeams seams_;
};

}  // namespace kestrova::publish
