// The Weather Underground window: station ID, password, the last values the
// next upload sends, the last reply and the upload interval; and the upload
// of one report. ID, password and interval live in the settings model, the
// values in the day record; the window shows them.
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
#include "publish/wunderground/wunderground_publisher.h"

namespace kestrova::publish {

// Pressure in inches of mercury, "29.925"; always a point. The product
// hPa x 0.029534091313264402 is rounded first to 6 significant digits, then
// that to 3 decimals (halves away from zero): 1035.7 hPa gives 30.589.
QString HpaToInchesText(double hpa);
// Temperature in °F, "70.47"; always a point. °C x 1.8 + 32, rounded first to
// 4 significant digits, then to 2 decimals: 37.8 °C gives 100.00.
QString CelsiusToFahrenheitText(double celsius);

// The two values of one report, as the service takes them; empty before the
// first measurement.
struct WeatherValues {
  QString baromin;  // HpaToInchesText
  QString tempf;    // CelsiusToFahrenheitText
};
WeatherValues WeatherValuesOf(double hpa, double celsius);

class TfWunder : public QDialog {
  Q_OBJECT
 public:
  // The program's settings model; it outlives the window.
  explicit TfWunder(settings::SettingsModel& settings, QWidget* parent = nullptr);
  // A window standing alone keeps its settings in a model of its own.
  explicit TfWunder(QWidget* parent = nullptr);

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

  // Sends the station ID, password, UTC time and the two values as one
  // report and shows the reply in Memo1 when it comes (one trailing line
  // feed removed; an empty reply empties it). Sends nothing, and leaves
  // Memo1 alone, while the trimmed ID or password or either value is empty.
  // Returns at once: the request goes on off this thread. While the previous
  // request still goes, nothing is sent and Memo1 says so.
  void SendObservation(const WeatherValues& values);
  // Whether a report is still on its way.
  bool ObservationRunning() const { return publisher_.Running(); }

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

  std::unique_ptr<settings::SettingsModel> ownSettings_;
  settings::SettingsModel& settings_;
  WundergroundPublisher publisher_;  // last: a request still going ends before the controls go
};

}  // namespace kestrova::publish
