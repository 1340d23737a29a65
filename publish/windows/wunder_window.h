// The Weather Underground window: station ID, password, the last values the
// next report sends, the last reply and the upload interval. ID, password
// and interval live in the settings model; the values and replies come from
// the station's reports.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>

#include "settings/settings_model.h"
#include "publish/wunderground/wunderground.h"
#include "publish/wunderground/wunderground_reports.h"

namespace kestrova::publish {

class TfWunder : public QDialog {
  Q_OBJECT
 public:
  // The program's settings model and the station's reports; they outlive
  // the window.
  TfWunder(settings::SettingsModel& settings, WundergroundReports& reports, QWidget* parent = nullptr);

  // The controls take the model's values.
  void LoadControls();
  // Panel1 and Panel2 show the values the next report sends.
  void ShowValues(const WeatherValues& values);

  QGroupBox* GroupBox1;
  QLabel* Label7;
  QLabel* HotLabel1;
  QLabel* Label1;
  QLineEdit* Edit1;  // station ID
  QLabel* Label2;
  QLineEdit* Edit2;  // password
  QLabel* Label5;
  QPlainTextEdit* Memo1;
  QLabel* Label3;
  QLabel* Panel1;  // pressure text for the next upload
  QLabel* Label4;
  QLabel* Panel2;  // temperature text
  QLabel* Label6;
  QComboBox* ComboBox1;  // upload interval

  // Typed letters a-z become A-Z in the station ID.
  void Edit1KeyPress(QChar& key);
  // Opens the service's home page in the desktop's browser.
  void HotLabel1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void SetHotLabelHot(bool hot);
  void ShowReply(QString reply);

  settings::SettingsModel& settings_;
  WundergroundReports& reports_;
};

}  // namespace kestrova::publish
