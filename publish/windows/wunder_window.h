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

#include "publish/wunderground/wunderground.h"
#include "publish/wunderground/wunderground_reports.h"
#include "settings/settings_model.h"

namespace kestrova::publish {

class TfWunder : public QDialog {
  Q_OBJECT
 public:
  // The program's settings model and the station's reports; they outlive
  // the window.
  TfWunder(settings::SettingsModel& settings, WundergroundReports& reports, QWidget* parent = nullptr);

  // The controls take the model's values.
  void LoadControls();
  // Shows the values the next report sends.
  void ShowValues(const WeatherValues& values);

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
  // The controls; each comment is the object name.
  QGroupBox* accountGroup_;    // GroupBox1
  QLabel* moreInfoLabel_;      // Label7
  QLabel* homePageLink_;       // HotLabel1
  QLabel* stationIdLabel_;     // Label1
  QLineEdit* stationIdEdit_;   // Edit1, station ID
  QLabel* passwordLabel_;      // Label2
  QLineEdit* passwordEdit_;    // Edit2, password
  QLabel* replyLabel_;         // Label5
  QPlainTextEdit* replyMemo_;  // Memo1
  QLabel* pressureLabel_;      // Label3
  QLabel* pressurePanel_;      // Panel1, pressure text for the next upload
  QLabel* temperatureLabel_;   // Label4
  QLabel* temperaturePanel_;   // Panel2, temperature text
  QLabel* intervalLabel_;      // Label6
  QComboBox* intervalCombo_;   // ComboBox1, upload interval
};

}  // namespace kestrova::publish
