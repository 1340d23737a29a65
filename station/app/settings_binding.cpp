#include "settings_binding.h"

#include "ftp_window.h"
#include "general_settings_window.h"
#include "graph_color.h"
#include "language.h"
#include "main_window.h"
#include "wunder_window.h"

namespace kestrova::settings {
namespace {

using K = SettingKey;

void SetChecked(QAbstractButton* box, bool on) { box->setChecked(on); }

}  // namespace

void ApplyLoadedSetting(const StationWindows& w, const SettingDef& def, const StationSettings& v) {
  auto& f1 = w.form1;
  auto& f2 = w.form2;
  auto& f4 = w.form4;
  auto& wu = w.wunder;
  switch (def.id) {
    case K::Averaging: f4.SpinEdit1->setValue(v.averaging); break;
    case K::Language: language::SetCurrentLanguage(v.language); break;
    case K::ListSaveDir: f1.ListSaveDir = v.listSaveDir; break;
    case K::MeasurementInterval: f4.RadioGroup1->setItemIndex(v.measurementInterval); break;
    case K::PngSaveDir: f1.PngSaveDir = v.pngSaveDir; break;
    case K::PressureDateString: f4.Edit3->setText(v.pressureDateText); f4.Edit3Change(); break;
    case K::PressureGraphAutoScale: SetChecked(f4.CheckBox6, v.pressureAutoScale); break;
    case K::PressureGraphColor: f4.PressureGraphColor = ColorFromValue(v.pressureGraphColor); break;
    case K::PressureGraphDotted: SetChecked(f4.CheckBox4, v.pressureGraphDotted); f4.CheckBox4Click(); break;
    case K::PressureGraphHeader: f4.Edit1->setText(v.pressureGraphHeader); f4.Edit1Change(); break;
    case K::PressureGraphMaxValue: f4.IntEdit2->setValue(v.pressureScaleMax); break;
    case K::PressureGraphMinValue: f4.IntEdit1->setValue(v.pressureScaleMin); break;
    case K::PressureGraphStepped: SetChecked(f4.CheckBox2, v.pressureGraphStepped); f4.CheckBox2Click(); break;
    case K::PressureGraphWidth: f4.SpinEdit2->setValue(v.pressureGraphWidth); f4.SpinEdit2Change(); break;
    case K::PressureImageSize: f1.Slider1->setValue(v.pressureImageSize); break;
    case K::SaveFormat: f4.RadioGroup2->setItemIndex(v.saveFormat); break;
    case K::Smoothing: SetChecked(f4.CheckBox1, v.smoothing); break;
    case K::TemperatureDateString: f4.Edit4->setText(v.temperatureDateText); f4.Edit4Change(); break;
    case K::TemperatureGraphAutoScale: SetChecked(f4.CheckBox7, v.temperatureAutoScale); break;
    case K::TemperatureGraphColor: f4.TemperatureGraphColor = ColorFromValue(v.temperatureGraphColor); break;
    case K::TemperatureGraphDotted:
      SetChecked(f4.CheckBox5, v.temperatureGraphDotted);
      f4.CheckBox5Click();
      break;
    case K::TemperatureGraphHeader: f4.Edit2->setText(v.temperatureGraphHeader); f4.Edit2Change(); break;
    case K::TemperatureGraphMaxValue: f4.IntEdit4->setValue(v.temperatureScaleMax); break;
    case K::TemperatureGraphMinValue: f4.IntEdit3->setValue(v.temperatureScaleMin); break;
    case K::TemperatureGraphStepped:
      SetChecked(f4.CheckBox3, v.temperatureGraphStepped);
      f4.CheckBox3Click();
      break;
    case K::TemperatureGraphWidth: f4.SpinEdit3->setValue(v.temperatureGraphWidth); f4.SpinEdit3Change(); break;
    case K::TemperatureImageSize: f1.Slider2->setValue(v.temperatureImageSize); break;
    case K::VerticalThermometer:
      (v.verticalThermometer ? f1.RadioButton2 : f1.RadioButton1)->setChecked(true);
      break;
    case K::FtpBarometerName: f2.Edit4->setText(v.ftpBarometerName); break;
    case K::FtpHost: f2.EdtFtpHost->setText(v.ftpHost); break;
    case K::FtpPassword: f2.edtFtpPassword->setText(v.ftpPassword); break;
    case K::FtpPressureGraphName: f2.Edit2->setText(v.ftpPressureGraphName); break;
    case K::FtpServerDir: f2.Edit1->setText(v.ftpServerDir); break;
    case K::FtpTemperatureGraphName: f2.Edit3->setText(v.ftpTemperatureGraphName); break;
    case K::FtpThermometerName: f2.Edit5->setText(v.ftpThermometerName); break;
    case K::FtpUploadInterval: f2.RadioGroup1->setItemIndex(v.ftpUploadInterval); break;
    case K::FtpUploadPictures:
      f2.CheckBox1->setChecked(v.ftpUploadPictures.pressureGraph);
      f2.CheckBox2->setChecked(v.ftpUploadPictures.temperatureGraph);
      f2.CheckBox3->setChecked(v.ftpUploadPictures.barometer);
      f2.CheckBox4->setChecked(v.ftpUploadPictures.thermometer);
      break;
    case K::FtpUser: f2.edtFtpUser->setText(v.ftpUser); break;
    case K::WuPassword: wu.Edit2->setText(v.wuPassword); break;
    case K::WuStationId: wu.Edit1->setText(v.wuStationId); break;
    case K::WuUploadInterval: wu.ComboBox1->setCurrentIndex(v.wuUploadInterval); break;
  }
}

StationSettings CollectSettings(const StationWindows& w) {
  auto& f1 = w.form1;
  auto& f2 = w.form2;
  auto& f4 = w.form4;
  auto& wu = w.wunder;
  StationSettings v;
  v.averaging = f4.SpinEdit1->value();
  v.language = language::CurrentLanguage();
  v.listSaveDir = f1.ListSaveDir;
  v.measurementInterval = f4.RadioGroup1->itemIndex();
  v.pngSaveDir = f1.PngSaveDir;
  v.pressureDateText = f4.Edit3->text();
  v.pressureAutoScale = f4.CheckBox6->isChecked();
  v.pressureGraphColor = ColorToValue(f4.PressureGraphColor);
  v.pressureGraphDotted = f4.CheckBox4->isChecked();
  v.pressureGraphHeader = f4.Edit1->text();
  v.pressureScaleMax = f4.IntEdit2->value();
  v.pressureScaleMin = f4.IntEdit1->value();
  v.pressureGraphStepped = f4.CheckBox2->isChecked();
  v.pressureGraphWidth = f4.SpinEdit2->value();
  v.pressureImageSize = f1.Slider1->value();
  v.saveFormat = f4.RadioGroup2->itemIndex();
  v.smoothing = f4.CheckBox1->isChecked();
  v.temperatureDateText = f4.Edit4->text();
  v.temperatureAutoScale = f4.CheckBox7->isChecked();
  v.temperatureGraphColor = ColorToValue(f4.TemperatureGraphColor);
  v.temperatureGraphDotted = f4.CheckBox5->isChecked();
  v.temperatureGraphHeader = f4.Edit2->text();
  v.temperatureScaleMax = f4.IntEdit4->value();
  v.temperatureScaleMin = f4.IntEdit3->value();
  v.temperatureGraphStepped = f4.CheckBox3->isChecked();
  v.temperatureGraphWidth = f4.SpinEdit3->value();
  v.temperatureImageSize = f1.Slider2->value();
  v.verticalThermometer = f1.RadioButton2->isChecked();
  v.ftpBarometerName = f2.Edit4->text();
  v.ftpHost = f2.EdtFtpHost->text();
  v.ftpPassword = f2.edtFtpPassword->text();
  v.ftpPressureGraphName = f2.Edit2->text();
  v.ftpServerDir = f2.Edit1->text();
  v.ftpTemperatureGraphName = f2.Edit3->text();
  v.ftpThermometerName = f2.Edit5->text();
  v.ftpUploadInterval = f2.RadioGroup1->itemIndex();
  v.ftpUploadPictures = {f2.CheckBox1->isChecked(), f2.CheckBox2->isChecked(), f2.CheckBox3->isChecked(),
                         f2.CheckBox4->isChecked()};
  v.ftpUser = f2.edtFtpUser->text();
  v.wuPassword = wu.Edit2->text();
  v.wuStationId = wu.Edit1->text();
  v.wuUploadInterval = wu.ComboBox1->currentIndex();
  return v;
}

void BindSettingsFile(station::TForm1& form1, publish::TForm2& form2, TForm4& form4, publish::TfWunder& wunder) {
  const StationWindows w{form1, form2, form4, wunder};
  form1.LoadSettings = [w] {
    LoadSettingsFile(w.form1.SettingsFolder + QString::fromUtf16(kSettingsFileName),
                     [&w](const SettingDef& def, const StationSettings& values) {
                       ApplyLoadedSetting(w, def, values);
                     });
  };
  form1.SaveSettings = [w](QString* failedPath) {
    const QString path = w.form1.SettingsFolder + QString::fromUtf16(kSettingsFileName);
    if (SaveSettingsFile(path, CollectSettings(w))) return true;
    if (failedPath) *failedPath = path;
    return false;
  };
}

}  // namespace kestrova::settings
