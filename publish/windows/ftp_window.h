// The FTP window "FTP Configuration": server, login, remote names of the four
// pictures and the upload interval. Its controls show the settings model
// and write every change back to it; FtpTransfer sends the pictures with the
// model's values.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

#include "ftp_session.h"

#include "radio_group.h"
#include "settings_model.h"

class QTimer;

namespace kestrova::publish {

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  using SessionFactory = std::function<std::unique_ptr<FtpSession>()>;

  // The program's settings model; it outlives the window.
  explicit TForm2(settings::SettingsModel& settings, QWidget* parent = nullptr);
  // A window standing alone keeps its settings in a model of its own.
  explicit TForm2(QWidget* parent = nullptr);

  // The controls take the model's values.
  void LoadControls();

  // One upload (TestOnly false) of the checked pictures from the four local
  // files, or a test of login and server directory (TestOnly true). Reports
  // through FTPstatusPanel and, for a passed test, a message box. A call
  // made while a run is still sending (from an event handled between two
  // blocks) returns at once.
  void FtpTransfer(const QString& PressureGraphFile, const QString& TemperatureGraphFile,
                   const QString& BarometerFile, const QString& ThermometerFile, bool TestOnly);
  // The Test button.
  void Button1Click();

  // The main window's measurement timer, which the test pauses while it runs.
  void setMeasurementTimer(QTimer* timer) { measurementTimer_ = timer; }
  // Where the FTP connections come from; by default libcurl on port 21.
  void setSessionFactory(SessionFactory factory) { sessionFactory_ = std::move(factory); }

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
  widgets::RadioGroup* RadioGroup1;  // upload interval

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ConnectToModel();

  std::unique_ptr<settings::SettingsModel> ownSettings_;
  settings::SettingsModel& settings_;
  QTimer* measurementTimer_ = nullptr;
  SessionFactory sessionFactory_;
  bool running_ = false;
};

}  // namespace kestrova::publish
