// The window "Barometer" (Options > Barometer...): the sensor's height, which
// pressure to show, where the outside temperature comes from, the
// hemisphere, the alarms and their command, and the units. A view of a
// BarometerSection: LoadSettings fills the controls, Settings() reads them
// back. As in the station's own windows, each change takes effect at once
// and the window closes the same way however it is closed (Esc included).
// Values the station would refuse are refused with a message and never
// leave the window.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <functional>

#include "platform/dialogs/window_seams.h"
#include "station/core/barometer_settings.h"

namespace kestrova::station {

// The message for a refused value; empty for BarometerProblem::None.
QString BarometerProblemText(BarometerProblem problem);

class BarometerWindow : public QDialog {
  Q_OBJECT
 public:
  explicit BarometerWindow(QWidget* parent = nullptr, platform::WindowSeams seams = {});

  // Fills the controls, in the interface language of the moment.
  void LoadSettings(const BarometerSection& section);
  BarometerSection Settings() const;
  // The first problem of Settings(), shown in a message box; true when none.
  bool CheckSettings();

  // Called with the settings as the user changes them and as the window
  // closes, whenever the station takes them.
  std::function<void(const BarometerSection&)> SettingsAccepted = [](const BarometerSection&) {};
  // A change the user made: taken when the station takes it.
  void TakeIfUsable();

 public slots:
  void done(int result) override;

 private:
  void FollowChoices();

  platform::WindowSeams seams_;
  QDoubleSpinBox* altitude_;          // SpinAltitude
  QComboBox* show_;                   // ComboBox1
  QComboBox* source_;                 // ComboBox2
  QDoubleSpinBox* fixedTemperature_;  // SpinFixedTemperature
  QLineEdit* topic_;                  // EditTopic
  QComboBox* hemisphere_;             // ComboBox3
  QCheckBox* fallAlarm_;              // CheckBox1
  QDoubleSpinBox* fallQuickly_;       // SpinFallQuickly
  QDoubleSpinBox* fallVeryRapidly_;   // SpinFallVeryRapidly
  QCheckBox* highAlarm_;              // CheckBox2
  QDoubleSpinBox* highLimit_;         // SpinHighLimit
  QCheckBox* lowAlarm_;               // CheckBox3
  QDoubleSpinBox* lowLimit_;          // SpinLowLimit
  QCheckBox* silenceAlarm_;           // CheckBox4
  QSpinBox* silenceMinutes_;          // SpinSilence
  QLineEdit* command_;                // EditCommand
  QComboBox* pressureUnit_;           // ComboBox4
  QComboBox* temperatureUnit_;        // ComboBox5
  // What the section holds beyond the controls (hysteresis), kept as loaded.
  BarometerSection loaded_;
  bool filling_ = false;  // LoadSettings is filling the controls
};

}  // namespace kestrova::station
