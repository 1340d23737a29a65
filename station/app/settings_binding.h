// Where each setting of "Kestrova.ini" lives while the program runs, and the
// two file steps of the main window: reading at start-up, writing at close.
#pragma once

#include "settings_table.h"

namespace kestrova::station {
class TForm1;
}
namespace kestrova::publish {
class TForm2;
class TfWunder;
}

namespace kestrova::settings {

class TForm4;

struct StationWindows {
  station::TForm1& form1;
  publish::TForm2& form2;
  TForm4& form4;
  publish::TfWunder& wunder;
};

// Puts one key's value into its control or variable and, for an applied
// control, runs the control's handler.
void ApplyLoadedSetting(const StationWindows& w, const SettingDef& def, const StationSettings& values);
// Every value as the controls and variables hold it now.
StationSettings CollectSettings(const StationWindows& w);

// Sets the main window's LoadSettings and SaveSettings to read and write
// SettingsFolder + "Kestrova.ini".
void BindSettingsFile(station::TForm1& form1, publish::TForm2& form2, TForm4& form4,
                      publish::TfWunder& wunder);

}  // namespace kestrova::settings
