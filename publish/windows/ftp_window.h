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

#include "platform/dialogs/window_seams.h"
#include "platform/widgets/radio_group.h"
#include "publish/ftp/ftp_uploads.h"
#include "settings/settings_model.h"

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

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ConnectToModel();
  void TransferFinished(FtpRunResult result);

  settings::SettingsModel& settings_;
  FtpUploads& uploads_;
  platform::WindowSeams seams_;
  // The controls; each comment is the object name.
  QLabel* hostLabel_;                             // Label1
  QLineEdit* hostEdit_;                           // EdtFtpHost
  QLabel* userLabel_;                             // Label2
  QLineEdit* userEdit_;                           // edtFtpUser
  QLabel* passwordLabel_;                         // Label3
  QLineEdit* passwordEdit_;                       // edtFtpPassword
  QPushButton* testButton_;                       // Button1
  QLabel* serverDirLabel_;                        // Label4
  QLineEdit* serverDirEdit_;                      // Edit1, server directory
  QLabel* statusLabel_;                           // Label5
  QLabel* statusPanel_;                           // FTPstatusPanel
  QCheckBox* uploadPressureGraphBox_;             // CheckBox1
  QLineEdit* pressureGraphNameEdit_;              // Edit2, remote name of the pressure graph
  QCheckBox* uploadTemperatureGraphBox_;          // CheckBox2
  QLineEdit* temperatureGraphNameEdit_;           // Edit3, temperature graph
  QCheckBox* uploadBarometerBox_;                 // CheckBox3
  QLineEdit* barometerNameEdit_;                  // Edit4, barometer picture
  QCheckBox* uploadThermometerBox_;               // CheckBox4
  QLineEdit* thermometerNameEdit_;                // Edit5, thermometer picture
  platform::widgets::RadioGroup* intervalGroup_;  // RadioGroup1, upload interval
};

}  // namespace kestrova::publish
