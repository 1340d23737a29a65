// The general settings window "Measurement data": measurement interval,
// averaging, smoothing, list format and the look and scale of both graphs.
// Its controls show the settings model: they are filled from it when the
// window is shown and when the file has been read, and every change goes
// back to it at once.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "platform/dialogs/window_seams.h"
#include "platform/widgets/color_pick_combo.h"
#include "platform/widgets/int_edit.h"
#include "platform/widgets/radio_group.h"
#include "settings/settings_model.h"

namespace kestrova::settings {

class TForm4 : public QDialog {
  Q_OBJECT
 public:
  // The model is the program's; it outlives this window.
  explicit TForm4(SettingsModel& settings, QWidget* parent = nullptr, platform::WindowSeams seams = {});

  // The controls take the model's values (only those that differ change).
  void LoadControls();

 public slots:
  // Handlers, named after their controls.
  void FormActivate();
  void ColorPickCombo1Changed();
  void ColorPickCombo2Changed();
  // The fixed limits can be edited while the automatic scale is off.
  void CheckBox6Click();
  void CheckBox7Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QGroupBox* BuildGraphGroup(const QString& title, QLabel*& colorLabel, platform::widgets::ColorPickCombo*& color,
                             QLabel*& widthLabel, QSpinBox*& width, QCheckBox*& stepped, QCheckBox*& dots,
                             QLabel*& titleLabel, QLineEdit*& titleEdit, const QString& titleCaption,
                             const QString& titleText, QLabel*& dateLabel, QLineEdit*& dateEdit, QLabel*& scaleLabel,
                             platform::widgets::IntEdit*& bottom, QLabel*& dash, platform::widgets::IntEdit*& top,
                             int bottomValue, int topValue, QCheckBox*& autoScale);
  // Connects each control to its key of the model.
  void ConnectToModel();
  // After the file was read: the controls take the values.
  void SettingsLoaded();

  SettingsModel& settings_;
  platform::WindowSeams seams_;
  // The controls; each comment is the object name.
  platform::widgets::RadioGroup* intervalGroup_;              // RadioGroup1, measurement interval
  QGroupBox* averagingGroup_;                                 // GroupBox1
  QLabel* averageOfLabel_;                                    // Label1
  QSpinBox* averagingSpin_;                                   // SpinEdit1, averaging count
  QLabel* measurementsLabel_;                                 // Label2
  QCheckBox* smoothingBox_;                                   // CheckBox1, smoothing
  platform::widgets::RadioGroup* listFormatGroup_;            // RadioGroup2, list file format
  QGroupBox* pressureGroup_;                                  // GroupBox2, pressure graph
  QLabel* pressureColorLabel_;                                // Label3
  platform::widgets::ColorPickCombo* pressureColorCombo_;     // ColorPickCombo1
  QLabel* pressureWidthLabel_;                                // Label4
  QSpinBox* pressureWidthSpin_;                               // SpinEdit2
  QCheckBox* pressureSteppedBox_;                             // CheckBox2
  QCheckBox* pressureDotsBox_;                                // CheckBox4
  QLabel* pressureTitleLabel_;                                // Label7
  QLineEdit* pressureTitleEdit_;                              // Edit1
  QLabel* pressureDateLabel_;                                 // Label9
  QLineEdit* pressureDateEdit_;                               // Edit3
  QLabel* pressureScaleLabel_;                                // Label11
  platform::widgets::IntEdit* pressureBottomEdit_;            // IntEdit1
  QLabel* pressureDashLabel_;                                 // Label13
  platform::widgets::IntEdit* pressureTopEdit_;               // IntEdit2
  QCheckBox* pressureAutoScaleBox_;                           // CheckBox6
  QGroupBox* temperatureGroup_;                               // GroupBox3, temperature graph
  QLabel* temperatureColorLabel_;                             // Label5
  platform::widgets::ColorPickCombo* temperatureColorCombo_;  // ColorPickCombo2
  QLabel* temperatureWidthLabel_;                             // Label6
  QSpinBox* temperatureWidthSpin_;                            // SpinEdit3
  QCheckBox* temperatureSteppedBox_;                          // CheckBox3
  QCheckBox* temperatureDotsBox_;                             // CheckBox5
  QLabel* temperatureTitleLabel_;                             // Label8
  QLineEdit* temperatureTitleEdit_;                           // Edit2
  QLabel* temperatureDateLabel_;                              // Label10
  QLineEdit* temperatureDateEdit_;                            // Edit4
  QLabel* temperatureScaleLabel_;                             // Label12
  platform::widgets::IntEdit* temperatureBottomEdit_;         // IntEdit3
  QLabel* temperatureDashLabel_;                              // Label14
  platform::widgets::IntEdit* temperatureTopEdit_;            // IntEdit4
  QCheckBox* temperatureAutoScaleBox_;                        // CheckBox7
};

}  // namespace kestrova::settings
