#include "program_windows.h"

namespace kestrova::station {

ProgramWindows::ProgramWindows()
    : form1(settings),
      form2(settings, &form1),
      form3(&form1),
      form4(settings, form1.PressureGraph(), form1.TemperatureGraph(), &form1),
      wunder(settings, &form1) {
  form1.AttachWindows(&form2, &form3, &form4, &wunder);
  // The FTP step of the tick hands the pictures it has just written to the
  // FTP window, whose run goes on off the tick.
  form1.UploadFiles = [this](const QString& pressureGraph, const QString& temperatureGraph,
                             const QString& barometer, const QString& thermometer) {
    form2.FtpTransfer(pressureGraph, temperatureGraph, barometer, thermometer, false);
  };
}

}  // namespace kestrova::station
