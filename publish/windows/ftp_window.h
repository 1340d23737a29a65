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

#include "publish/ftp/ftp_publisher.h"
#include "publish/ftp/ftp_session.h"

#include "platform/widgets/radio_group.h"
#include "settings/settings_model.h"
#include "platform/dialogs/window_seams.h"

namespace kestrova::publish {

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  using SessionFactory = std::function<std::unique_ptr<FtpSession>()>;

  // The program's settings model; it outlives the window.
  explicit TForm2(settings::SettingsModel& settings, QWidget* parent = nullptr, platform::WindowSeams seams = {});
  // A window standing alone keeps its settings in a model of its own.
  explicit TForm2(QWidget* parent = nullptr);

  // The controls take the model's values.
  void LoadControls();

  // Starts one upload (TestOnly false) of the checked pictures from the
  // four local files, or a test of login and server directory (TestOnly
  // true), with the settings as they stand now, and returns at once: the run
  // goes on off this thread. Its status texts arrive in FTPstatusPanel and,
  // for a passed test, a message box. While a run still goes, a call starts
  // nothing and the status says so. The local files are read while the run
  // goes: replace them (write and rename), do not rewrite them in place.
  void FtpTransfer(const QString& PressureGraphFile, const QString& TemperatureGraphFile,
                   const QString& BarometerFile, const QString& ThermometerFile, bool TestOnly);
  // The Test button; disabled while a run goes.
  void Button1Click();
  // Whether a run (upload or test) still goes.
  bool TransferRunning() const { return publisher_.Running(); }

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
  platform::widgets::RadioGroup* RadioGroup1;  // upload interval

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ConnectToModel();
  void TransferFinished(FtpRunResult result);

  std::unique_ptr<settings::SettingsModel> ownSettings_;
  settings::SettingsModel& settings_;
  platform::WindowSeams seams_;
  SessionFactory sessionFactory_;
  FtpPublisher publisher_;  // last: a run still going ends before the controls go
};

}  // namespace kestrova::publish
