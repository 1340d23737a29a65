// The day list's file format as far as its writer and its reader share it:
// the four columns and the three formats the "SaveFormat" setting chooses.
#pragma once

#include <QString>

namespace kestrova::formats {

// "Nr.", the date and time, the pressure, the temperature.
enum ListColumn { kColumnNr = 0, kColumnDateTime = 1, kColumnPressure = 2, kColumnTemperature = 3 };
inline constexpr int kListColumnCount = 4;

// The "SaveFormat" setting: item index of the format choice. Any other value
// (-1: nothing chosen) means no file at all.
enum ListFormat : int { kListFormatText = 0, kListFormatCsv = 1, kListFormatXls = 2 };

// ".txt", ".csv", ".xls"; empty for any other value.
QString ListExtension(int saveFormat);

}  // namespace kestrova::formats
