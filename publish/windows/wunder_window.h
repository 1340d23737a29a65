// The Weather Underground window: station ID, password, the last values the
// next upload sends, the last reply and the upload interval. The upload
// itself is not part of this window yet.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kestrova::publish {

// Pressure in inches of mercury, "29.925"; always a point.
QString HpaToInchesText(double hpa);
// Temperature in °F, "70.47"; always a point.
QString CelsiusToFahrenheitText(double celsius);

class TfWunder : public QDialog {
  Q_OBJECT
 public:
  explicit TfWunder(QWidget* parent = nullptr);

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

  // Sends the last values; uploads arrive with their own issue.
  void SendObservation() {}
};

}  // namespace kestrova::publish
