// The general settings window "Measurement data": measurement interval,
// averaging, smoothing, list format and the look and scale of both graphs.
// Its controls are where these settings live while the program runs.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "color_pick_combo.h"
#include "graph_target.h"
#include "int_edit.h"
#include "radio_group.h"

namespace kestrova::settings {

class TForm4 : public QDialog {
  Q_OBJECT
 public:
  // The graphs are the main window's; they outlive this window.
  TForm4(GraphTarget& pressureGraph, GraphTarget& temperatureGraph, QWidget* parent = nullptr);

  // Colours given to new points of the graphs.
  QColor PressureGraphColor = Qt::red;
  QColor TemperatureGraphColor = Qt::red;

  widgets::RadioGroup* RadioGroup1;  // measurement interval
  QGroupBox* GroupBox1;
  QLabel* Label1;
  QSpinBox* SpinEdit1;  // averaging count
  QLabel* Label2;
  QCheckBox* CheckBox1;  // smoothing
  widgets::RadioGroup* RadioGroup2;  // list file format

  QGroupBox* GroupBox2;  // pressure graph
  QLabel* Label3;
  widgets::ColorPickCombo* ColorPickCombo1;
  QLabel* Label4;
  QSpinBox* SpinEdit2;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox4;
  QLabel* Label7;
  QLineEdit* Edit1;
  QLabel* Label9;
  QLineEdit* Edit3;
  QLabel* Label11;
  widgets::IntEdit* IntEdit1;
  QLabel* Label13;
  widgets::IntEdit* IntEdit2;
  QCheckBox* CheckBox6;

  QGroupBox* GroupBox3;  // temperature graph
  QLabel* Label5;
  widgets::ColorPickCombo* ColorPickCombo2;
  QLabel* Label6;
  QSpinBox* SpinEdit3;
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox5;
  QLabel* Label8;
  QLineEdit* Edit2;
  QLabel* Label10;
  QLineEdit* Edit4;
  QLabel* Label12;
  widgets::IntEdit* IntEdit3;
  QLabel* Label14;
  widgets::IntEdit* IntEdit4;
  QCheckBox* CheckBox7;

  // The averaging count as the cycle reads it (1 when not a number).
  int AveragingCount() const;

  // Handlers, named after their controls.
  void FormActivate();
  void ColorPickCombo1Changed();
  void ColorPickCombo2Changed();
  void SpinEdit2Change();
  void SpinEdit3Change();
  void CheckBox2Click();
  void CheckBox3Click();
  void CheckBox4Click();
  void CheckBox5Click();
  void Edit1Change();
  void Edit2Change();
  void Edit3Change();
  void Edit4Change();
  void CheckBox6Click();
  void CheckBox7Click();
  // Gives every point of the graph the colour and keeps it for new points.
  void ApplyGraphColor(GraphTarget& graph, const QColor& color);
  // After the window closes: the fixed limits of each graph whose automatic
  // scale is off, each on its own.
  void ApplyFixedLimits();

  GraphTarget& pressureGraph() { return pressure_; }
  GraphTarget& temperatureGraph() { return temperature_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QGroupBox* buildGraphGroup(const QString& title, QLabel*& colorLabel, widgets::ColorPickCombo*& color,
                             QLabel*& widthLabel, QSpinBox*& width, QCheckBox*& stepped, QCheckBox*& dots,
                             QLabel*& titleLabel, QLineEdit*& titleEdit, const QString& titleCaption,
                             const QString& titleText, QLabel*& dateLabel, QLineEdit*& dateEdit,
                             QLabel*& scaleLabel, widgets::IntEdit*& bottom, QLabel*& dash,
                             widgets::IntEdit*& top, int bottomValue, int topValue, QCheckBox*& autoScale);
  void AutomaticScaleClick(QCheckBox* box, widgets::IntEdit* bottom, widgets::IntEdit* top, GraphTarget& g);
  QString FooterText(const QLineEdit* edit) const;

  GraphTarget& pressure_;
  GraphTarget& temperature_;
};

}  // namespace kestrova::settings
