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

#include "platform/widgets/color_pick_combo.h"
#include "platform/widgets/int_edit.h"
#include "platform/widgets/radio_group.h"
#include "settings/settings_model.h"
#include "platform/dialogs/window_seams.h"

namespace kestrova::settings {

class TForm4 : public QDialog {
  Q_OBJECT
 public:
  // The model is the program's; it outlives this window.
  explicit TForm4(SettingsModel& settings, QWidget* parent = nullptr, platform::WindowSeams seams = {});

  platform::widgets::RadioGroup* RadioGroup1;  // measurement interval
  QGroupBox* GroupBox1;
  QLabel* Label1;
  QSpinBox* SpinEdit1;  // averaging count
  QLabel* Label2;
  QCheckBox* CheckBox1;  // smoothing
  platform::widgets::RadioGroup* RadioGroup2;  // list file format

  QGroupBox* GroupBox2;  // pressure graph
  QLabel* Label3;
  platform::widgets::ColorPickCombo* ColorPickCombo1;
  QLabel* Label4;
  QSpinBox* SpinEdit2;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox4;
  QLabel* Label7;
  QLineEdit* Edit1;
  QLabel* Label9;
  QLineEdit* Edit3;
  QLabel* Label11;
  platform::widgets::IntEdit* IntEdit1;
  QLabel* Label13;
  platform::widgets::IntEdit* IntEdit2;
  QCheckBox* CheckBox6;

  QGroupBox* GroupBox3;  // temperature graph
  QLabel* Label5;
  platform::widgets::ColorPickCombo* ColorPickCombo2;
  QLabel* Label6;
  QSpinBox* SpinEdit3;
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox5;
  QLabel* Label8;
  QLineEdit* Edit2;
  QLabel* Label10;
  QLineEdit* Edit4;
  QLabel* Label12;
  platform::widgets::IntEdit* IntEdit3;
  QLabel* Label14;
  platform::widgets::IntEdit* IntEdit4;
  QCheckBox* CheckBox7;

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
  QGroupBox* buildGraphGroup(const QString& title, QLabel*& colorLabel, platform::widgets::ColorPickCombo*& color,
                             QLabel*& widthLabel, QSpinBox*& width, QCheckBox*& stepped, QCheckBox*& dots,
                             QLabel*& titleLabel, QLineEdit*& titleEdit, const QString& titleCaption,
                             const QString& titleText, QLabel*& dateLabel, QLineEdit*& dateEdit,
                             QLabel*& scaleLabel, platform::widgets::IntEdit*& bottom, QLabel*& dash,
                             platform::widgets::IntEdit*& top, int bottomValue, int topValue, QCheckBox*& autoScale);
  // Connects each control to its key of the model.
  void ConnectToModel();
  // After the file was read: the controls take the values.
  void SettingsLoaded();

  SettingsModel& settings_;
  platform::WindowSeams seams_;
};

}  // namespace kestrova::settings
