// The 41 keys: orders, defaults, the value types and ranges, the bytes of a
// new file and of an existing one after a save.
#include "settings/settings_table.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "settings/cp1252.h"
#include "settings/graph_color.h"
#include "settings/ini_file.h"
#include "settings/password_scramble.h"
#include "tests/settings/test_support.h"

namespace kestrova::settings {
namespace {

using namespace Qt::StringLiterals;
using testutil::CrLfLines;

std::vector<std::string> Names(auto&& defs) {
  std::vector<std::string> out;
  for (const SettingDef* def : defs) {
    out.push_back(QString::fromUtf16(def->section).toStdString() + "/" + QString::fromUtf16(def->key).toStdString());
  }
  return out;
}

std::vector<const SettingDef*> ReadingOrder() {
  std::vector<const SettingDef*> out;
  for (const SettingDef& def : SettingsTable()) out.push_back(&def);
  return out;
}

IniFile FromBytes(const QByteArray& bytes) {
  IniFile ini;
  ini.SetContent(bytes);
  return ini;
}

TEST(SettingsTable, KeysInReadingOrder) {
  const std::vector<std::string> expected = {
      "General/Averaging",
      "General/Language",
      "General/ListSaveDir",
      "General/MeasurementInterval",
      "General/PngSaveDir",
      "General/PressureDateString",
      "General/PressureGraphAutoScale",
      "General/PressureGraphColor",
      "General/PressureGraphDotted",
      "General/PressureGraphHeader",
      "General/PressureGraphMaxValue",
      "General/PressureGraphMinValue",
      "General/PressureGraphStepped",
      "General/PressureGraphWidth",
      "General/PressureImageSize",
      "General/SaveFormat",
      "General/Smoothing",
      "General/TemperatureDateString",
      "General/TemperatureGraphAutoScale",
      "General/TemperatureGraphColor",
      "General/TemperatureGraphDotted",
      "General/TemperatureGraphHeader",
      "General/TemperatureGraphMaxValue",
      "General/TemperatureGraphMinValue",
      "General/TemperatureGraphStepped",
      "General/TemperatureGraphWidth",
      "General/TemperatureImageSize",
      "General/VerticalThermometer",
      "FTP/BarometerName",
      "FTP/Host",
      "FTP/Password",
      "FTP/PressureGraphName",
      "FTP/ServerDir",
      "FTP/TemperatureGraphName",
      "FTP/ThermometerName",
      "FTP/UploadInterval",
      "FTP/UploadPictures",
      "FTP/User",
      "Wunderground/Password",
      "Wunderground/StationID",
      "Wunderground/UploadInterval",
  };
  EXPECT_EQ(Names(ReadingOrder()), expected);
  for (const SettingDef& def : SettingsTable()) {
    EXPECT_EQ(&Setting(def.id), &def) << QString::fromUtf16(def.key).toStdString();
  }
  // No two keys share a field.
  for (const SettingDef& a : SettingsTable()) {
    for (const SettingDef& b : SettingsTable()) {
      if (&a == &b) continue;
      EXPECT_FALSE(a.field == b.field) << QString::fromUtf16(a.key).toStdString();
    }
  }
}

TEST(SettingsTable, WritingOrderEndsGeneralWithTheFourSwappedKeys) {
  std::vector<std::string> expected = Names(ReadingOrder());
  const auto at = expected.begin() + static_cast<int>(SettingKey::TemperatureGraphStepped);
  std::copy_n(std::vector<std::string>{"General/TemperatureImageSize", "General/TemperatureGraphWidth",
                                       "General/TemperatureGraphStepped", "General/VerticalThermometer"}
                  .begin(),
              4, at);
  EXPECT_EQ(Names(WritingOrder()), expected);
}

TEST(SettingsTable, DefaultsAreThoseOfAFirstStart) {
  const StationSettings d = DefaultSettings();
  EXPECT_EQ(d.averaging, 5);  // the spin edit's own value is 1
  EXPECT_EQ(d.language, u"English"_s);
  EXPECT_EQ(d.listSaveDir, QString());
  EXPECT_EQ(d.measurementInterval, 1);  // 10 seconds
  EXPECT_EQ(d.pngSaveDir, QString());
  EXPECT_EQ(d.pressureDateText, u"Date:"_s);
  EXPECT_FALSE(d.pressureAutoScale);
  EXPECT_EQ(d.pressureGraphColor, 255);  // red
  EXPECT_FALSE(d.pressureGraphDotted);
  EXPECT_EQ(d.pressureGraphHeader, u"Barometric Pressure (hPa.)"_s);
  EXPECT_EQ(d.pressureScaleMax, 1100);
  EXPECT_EQ(d.pressureScaleMin, 700);
  EXPECT_FALSE(d.pressureGraphStepped);
  EXPECT_EQ(d.pressureGraphWidth, 1);
  EXPECT_EQ(d.pressureImageSize, 275);
  EXPECT_EQ(d.saveFormat, 0);  // plain text
  EXPECT_TRUE(d.smoothing);
  EXPECT_EQ(d.temperatureDateText, u"Date:"_s);
  EXPECT_FALSE(d.temperatureAutoScale);
  EXPECT_EQ(d.temperatureGraphColor, 255);
  EXPECT_FALSE(d.temperatureGraphDotted);
  EXPECT_EQ(d.temperatureGraphHeader, u"Sensor Temperature (\u00B0C.)"_s);
  EXPECT_EQ(d.temperatureScaleMax, 80);
  EXPECT_EQ(d.temperatureScaleMin, -40);
  EXPECT_FALSE(d.temperatureGraphStepped);
  EXPECT_EQ(d.temperatureGraphWidth, 1);
  EXPECT_EQ(d.temperatureImageSize, 275);
  EXPECT_FALSE(d.verticalThermometer);  // round thermometer
  EXPECT_EQ(d.ftpBarometerName, u"Barometer.png"_s);
  EXPECT_EQ(d.ftpHost, QString());
  EXPECT_EQ(d.ftpPassword, QString());
  EXPECT_EQ(d.ftpPressureGraphName, u"Pressure.png"_s);
  EXPECT_EQ(d.ftpServerDir, QString());
  EXPECT_EQ(d.ftpTemperatureGraphName, u"Temperature.png"_s);
  EXPECT_EQ(d.ftpThermometerName, u"Thermometer.png"_s);
  EXPECT_EQ(d.ftpUploadInterval, 7);  // 5 minutes; the window's own item is 3
  EXPECT_EQ(d.ftpUploadPictures, FtpPictures{});
  EXPECT_EQ(d.ftpUser, QString());
  EXPECT_EQ(d.wuPassword, QString());
  EXPECT_EQ(d.wuStationId, QString());
  EXPECT_EQ(d.wuUploadInterval, 0);  // "Never"
  EXPECT_EQ(LoadSettings(IniFile()), d);
}

TEST(SettingsFile, NewFileWithDefaults) {
  IniFile ini;
  SaveSettings(DefaultSettings(), ini);
  const QByteArray expected = CrLfLines({
      "[General]",
      "Averaging=5",
      "Language=English",
      "ListSaveDir=",
      "MeasurementInterval=1",
      "PngSaveDir=",
      "PressureDateString=Date:",
      "PressureGraphAutoScale=0",
      "PressureGraphColor=255",
      "PressureGraphDotted=0",
      "PressureGraphHeader=Barometric Pressure (hPa.)",
      "PressureGraphMaxValue=1100",
      "PressureGraphMinValue=700",
      "PressureGraphStepped=0",
      "PressureGraphWidth=1",
      "PressureImageSize=275",
      "SaveFormat=0",
      "Smoothing=1",
      "TemperatureDateString=Date:",
      "TemperatureGraphAutoScale=0",
      "TemperatureGraphColor=255",
      "TemperatureGraphDotted=0",
      "TemperatureGraphHeader=Sensor Temperature (\xB0"
      "C.)",  // degree sign: one byte, 0xB0
      "TemperatureGraphMaxValue=80",
      "TemperatureGraphMinValue=-40",
      "TemperatureImageSize=275",
      "TemperatureGraphWidth=1",
      "TemperatureGraphStepped=0",
      "VerticalThermometer=0",
      "[FTP]",
      "BarometerName=Barometer.png",
      "Host=",
      "Password=",
      "PressureGraphName=Pressure.png",
      "ServerDir=",
      "TemperatureGraphName=Temperature.png",
      "ThermometerName=Thermometer.png",
      "UploadInterval=7",
      "UploadPictures=0",
      "User=",
      "[Wunderground]",
      "Password=",
      "StationID=",
      "UploadInterval=0",
  });
  EXPECT_EQ(ini.Content(), expected);
}

TEST(SettingsFile, ExistingFileKeepsWhatItHoldsAndGainsTheMissingKeys) {
  IniFile ini = FromBytes(
      "; Kestrova settings, edited by hand\r\n"
      "[general]\r\n"
      "smoothing=0\r\n"
      "MyOwnKey=keep me\r\n"
      "Averaging = 3\n"
      "\r\n"
      "[Extra]\r\n"
      "Averaging=99\r\n"
      "[FTP]\r\n"
      "Host=ftp.example.org\r\n"
      "; the end\r\n");
  StationSettings values = LoadSettings(ini);
  EXPECT_FALSE(values.smoothing);
  EXPECT_EQ(values.averaging, 3);
  EXPECT_EQ(values.ftpHost, u"ftp.example.org"_s);
  values.averaging = 4;
  values.ftpUser = u"anna"_s;
  values.ftpPassword = u"abc"_s;
  SaveSettings(values, ini);

  const QByteArray expected =
      "; Kestrova settings, edited by hand\r\n"
      "[general]\r\n"
      "smoothing=0\r\n"
      "MyOwnKey=keep me\r\n"
      "Averaging=4\n" +
      CrLfLines({
          "Language=English",
          "ListSaveDir=",
          "MeasurementInterval=1",
          "PngSaveDir=",
          "PressureDateString=Date:",
          "PressureGraphAutoScale=0",
          "PressureGraphColor=255",
          "PressureGraphDotted=0",
          "PressureGraphHeader=Barometric Pressure (hPa.)",
          "PressureGraphMaxValue=1100",
          "PressureGraphMinValue=700",
          "PressureGraphStepped=0",
          "PressureGraphWidth=1",
          "PressureImageSize=275",
          "SaveFormat=0",
          "TemperatureDateString=Date:",
          "TemperatureGraphAutoScale=0",
          "TemperatureGraphColor=255",
          "TemperatureGraphDotted=0",
          "TemperatureGraphHeader=Sensor Temperature (\xB0"
          "C.)",
          "TemperatureGraphMaxValue=80",
          "TemperatureGraphMinValue=-40",
          "TemperatureImageSize=275",
          "TemperatureGraphWidth=1",
          "TemperatureGraphStepped=0",
          "VerticalThermometer=0",
          "",
          "[Extra]",
          "Averaging=99",
          "[FTP]",
          "Host=ftp.example.org",
          "BarometerName=Barometer.png",
          "Password=ikm",
          "PressureGraphName=Pressure.png",
          "ServerDir=",
          "TemperatureGraphName=Temperature.png",
          "ThermometerName=Thermometer.png",
          "UploadInterval=7",
          "UploadPictures=0",
          "User=anna",
          "; the end",
          "[Wunderground]",
          "Password=",
          "StationID=",
          "UploadInterval=0",
      });
  EXPECT_EQ(ini.Content(), expected);
}

// One key in a file, read, then written back: what the control ends up with
// shows in the value written.
TEST(SettingsFile, ValuesAreReadAsTheirTypeAndRangeSay) {
  struct Case {
    const char* name;
    const char* section;
    const char* key;
    QByteArray stored;
    QByteArray writtenBack;
    std::function<void(const StationSettings&)> check = nullptr;
  };
  const Case cases[] = {
      {"integer", "General", "Averaging", "7", "7"},
      {"integer in quotes", "General", "Averaging", "\"8\"", "8"},
      {"integer in hexadecimal", "General", "Averaging", "$A", "10"},
      {"spin edit above its range", "General", "Averaging", "50", "10"},
      {"spin edit below its range", "General", "Averaging", "0", "1"},
      {"not a number gives the default", "General", "Averaging", "abc", "5"},
      {"empty gives the default", "General", "Averaging", "", "5"},
      {"too large a number gives the default", "General", "Averaging", "99999999999", "5"},
      {"too small a number gives the default", "General", "Averaging", "-99999999999", "5"},
      {"radio group above its last item", "General", "MeasurementInterval", "15", "9",
       [](const StationSettings& s) { EXPECT_EQ(s.measurementInterval, 9); }},
      {"radio group below nothing selected", "General", "MeasurementInterval", "-3", "-1"},
      {"radio group with nothing selected", "General", "SaveFormat", "-1", "-1"},
      {"radio group of three items", "General", "SaveFormat", "3", "2"},
      {"line width clamped", "General", "PressureGraphWidth", "9", "5"},
      {"slider below its range", "General", "PressureImageSize", "10", "75"},
      {"slider above its range", "General", "TemperatureImageSize", "1000", "290"},
      {"scale edit takes any number", "General", "PressureGraphMinValue", "-2147483648", "-2147483648"},
      {"boolean from a word is the default", "General", "PressureGraphAutoScale", "yes", "0"},
      {"boolean true by default stays true", "General", "Smoothing", "yes", "1"},
      {"boolean from 2", "General", "PressureGraphAutoScale", "2", "1"},
      {"boolean from -1", "General", "TemperatureGraphDotted", "-1", "1"},
      {"boolean from 0", "General", "Smoothing", "0", "0"},
      {"thermometer choice", "General", "VerticalThermometer", "1", "1",
       [](const StationSettings& s) { EXPECT_TRUE(s.verticalThermometer); }},
      {"colour in 0x hexadecimal", "General", "PressureGraphColor", "0xFF0000", "16711680",
       [](const StationSettings& s) { EXPECT_EQ(ColorFromValue(s.pressureGraphColor), QColor(0, 0, 255)); }},
      {"colour in $ hexadecimal", "General", "TemperatureGraphColor", "$FF00", "65280"},
      {"colour not a number", "General", "PressureGraphColor", "blue", "255"},
      {"string in double quotes", "General", "PressureGraphHeader", "\"Luchtdruk\"", "Luchtdruk"},
      {"string with blanks around", "General", "PressureGraphHeader", "  Luchtdruk \t", "Luchtdruk"},
      {"empty string is not the default", "General", "PressureDateString", "", "",
       [](const StationSettings& s) { EXPECT_EQ(s.pressureDateText, QString()); }},
      {"string in the code page", "General", "TemperatureGraphHeader",
       "Temperatuur (\xB0"
       "C.)",
       "Temperatuur (\xB0"
       "C.)"},
      {"language as written", "General", "Language", "nederlands", "nederlands",
       [](const StationSettings& s) { EXPECT_EQ(s.language, u"nederlands"_s); }},
      {"FTP interval above its last item", "FTP", "UploadInterval", "14", "13"},
      {"FTP interval below nothing selected", "FTP", "UploadInterval", "-2", "-1"},
      {"picture bits", "FTP", "UploadPictures", "5", "5",
       [](const StationSettings& s) {
         EXPECT_EQ(s.ftpUploadPictures, (FtpPictures{true, false, true, false}));
       }},
      {"picture bits above bit 3 ignored", "FTP", "UploadPictures", "31", "15"},
      {"picture bit 4 alone", "FTP", "UploadPictures", "16", "0"},
      {"picture bits of -1", "FTP", "UploadPictures", "-1", "15"},
      {"scrambled password", "FTP", "Password", "ikm", "ikm",
       [](const StationSettings& s) { EXPECT_EQ(s.ftpPassword, u"abc"_s); }},
      {"scrambled password in quotes", "Wunderground", "Password", "'ikm'", "ikm",
       [](const StationSettings& s) { EXPECT_EQ(s.wuPassword, u"abc"_s); }},
      {"empty password", "Wunderground", "Password", "", ""},
      {"combo index in range", "Wunderground", "UploadInterval", "9", "9"},
      {"combo index above selects nothing", "Wunderground", "UploadInterval", "10", "-1",
       [](const StationSettings& s) { EXPECT_EQ(s.wuUploadInterval, -1); }},
      {"combo index below selects nothing", "Wunderground", "UploadInterval", "-7", "-1"},
      {"combo index not a number", "Wunderground", "UploadInterval", "x", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniFile ini = FromBytes("[" + QByteArray(c.section) + "]\r\n" + c.key + "=" + c.stored + "\r\n");
    const StationSettings values = LoadSettings(ini);
    if (c.check) c.check(values);
    SaveSettings(values, ini);
    EXPECT_EQ(ToCp1252(*ini.RawValue(QString::fromLatin1(c.section), QString::fromLatin1(c.key))), c.writtenBack);
  }
}

TEST(SettingsFile, EveryKeyRoundTrips) {
  StationSettings v;
  v.averaging = 9;
  v.language = u"Nederlands"_s;
  v.listSaveDir = u"/home/anna/Lijsten/"_s;
  v.measurementInterval = 9;
  v.pngSaveDir = u"/home/anna/Grafieken \u00E9/"_s;
  v.pressureDateText = u"Datum:"_s;
  v.pressureAutoScale = true;
  v.pressureGraphColor = 0x123456;
  v.pressureGraphDotted = true;
  v.pressureGraphHeader = u"Barometrische Druk (hPa.)"_s;
  v.pressureScaleMax = 1050;
  v.pressureScaleMin = 950;
  v.pressureGraphStepped = true;
  v.pressureGraphWidth = 5;
  v.pressureImageSize = 75;
  v.saveFormat = 2;
  v.smoothing = false;
  v.temperatureDateText = u"Op:"_s;
  v.temperatureAutoScale = true;
  v.temperatureGraphColor = 16711680;
  v.temperatureGraphDotted = true;
  v.temperatureGraphHeader = u"Sensor Temperatuur (\u00B0C.)"_s;
  v.temperatureScaleMax = 45;
  v.temperatureScaleMin = -25;
  v.temperatureGraphStepped = true;
  v.temperatureGraphWidth = 4;
  v.temperatureImageSize = 290;
  v.verticalThermometer = true;
  v.ftpBarometerName = u"b.png"_s;
  v.ftpHost = u"ftp.example.org"_s;
  v.ftpPassword = u"p\u00E4ss w=rd\""_s;
  v.ftpPressureGraphName = u"Druk.png"_s;
  v.ftpServerDir = u"/www/weer"_s;
  v.ftpTemperatureGraphName = u"Temperatuur.png"_s;
  v.ftpThermometerName = u"t.png"_s;
  v.ftpUploadInterval = 13;
  v.ftpUploadPictures = {false, true, false, true};
  v.ftpUser = u"anna"_s;
  v.wuPassword = u"  geheim  "_s;
  v.wuStationId = u"IUTRECHT42"_s;
  v.wuUploadInterval = -1;

  IniFile ini;
  SaveSettings(v, ini);
  EXPECT_EQ(LoadSettings(FromBytes(ini.Content())), v);

  // Each key on its own: only that field differs from the defaults.
  for (const SettingDef& def : SettingsTable()) {
    SCOPED_TRACE(QString::fromUtf16(def.key).toStdString());
    StationSettings one = DefaultSettings();
    std::visit([&](auto field) { one.*field = v.*field; }, def.field);
    IniFile file;
    SaveSettings(one, file);
    EXPECT_EQ(LoadSettings(FromBytes(file.Content())), one);
  }
}

TEST(SettingsFile, KeysMatchInAnyLetterCase) {
  IniFile ini = FromBytes("[GENERAL]\r\nlanguage=Nederlands\r\nAVERAGING=2\r\n[ftp]\r\nhost=h\r\n");
  StationSettings values = LoadSettings(ini);
  EXPECT_EQ(values.language, u"Nederlands"_s);
  EXPECT_EQ(values.averaging, 2);
  EXPECT_EQ(values.ftpHost, u"h"_s);
  values.language = u"English"_s;
  SaveSettings(values, ini);
  const QByteArray content = ini.Content();
  EXPECT_TRUE(content.startsWith("[GENERAL]\r\nlanguage=English\r\nAVERAGING=2\r\n")) << content.constData();
  EXPECT_FALSE(content.contains("Language=")) << "a second Language line was added";
  EXPECT_EQ(content.count("[FTP]") + content.count("[ftp]"), 1);
}

TEST(SettingsFile, FirstOfDuplicateKeysWinsAndTheSecondSurvives) {
  IniFile ini = FromBytes(CrLfLines({"[General]", "Averaging=2", "Averaging=8"}));
  StationSettings values = LoadSettings(ini);
  EXPECT_EQ(values.averaging, 2);
  values.averaging = 6;
  SaveSettings(values, ini);
  EXPECT_TRUE(ini.Content().startsWith(CrLfLines({"[General]", "Averaging=6", "Averaging=8"})));
  EXPECT_EQ(LoadSettings(ini).averaging, 6);
}

TEST(SettingsFile, LongLinesAreCutNotFatal) {
  const QByteArray header(100000, 'H');
  IniFile ini = FromBytes("[General]\r\nPressureGraphHeader=" + header + "\r\nAveraging=" + QByteArray(3000, '0') +
                          "7\r\nSmoothing=0\r\n");
  const StationSettings values = LoadSettings(ini);
  EXPECT_EQ(values.pressureGraphHeader, QString(kIniMaxValueLength, u'H'));
  // 3000 zeros and a 7, cut to 2047 characters, is 0, moved into 1..10.
  EXPECT_EQ(values.averaging, 1);
  EXPECT_FALSE(values.smoothing);
}

TEST(SettingsFile, BinaryGarbageGivesValuesWithinRange) {
  QByteArray garbage;
  for (int i = 0; i < 4096; ++i) garbage.append(char((i * 7919 + 13) % 256));
  const QByteArray file = garbage + "\r\n[General]\r\n" + garbage + "\r\nAveraging=" + garbage;
  IniFile ini = FromBytes(file);
  EXPECT_EQ(ini.Content(), file);
  const StationSettings values = LoadSettings(ini);
  EXPECT_GE(values.averaging, 1);
  EXPECT_LE(values.averaging, 10);
  SaveSettings(values, ini);
  EXPECT_EQ(LoadSettings(FromBytes(ini.Content())), values);
}

TEST(SettingsFile, KeysAreReadInTableOrderEachWithItsValueFilled) {
  IniFile ini = FromBytes(CrLfLines({"[General]", "PressureGraphWidth=3", "TemperatureGraphWidth=4"}));
  std::vector<SettingKey> keys;
  LoadSettings(ini, [&](const SettingDef& def, const StationSettings& values) {
    keys.push_back(def.id);
    if (def.id == SettingKey::PressureGraphWidth) {
      EXPECT_EQ(values.pressureGraphWidth, 3);
      EXPECT_EQ(values.temperatureGraphWidth, 0) << "read before its turn";
    }
  });
  ASSERT_EQ(keys.size(), std::size_t(kSettingCount));
  for (int i = 0; i < kSettingCount; ++i) EXPECT_EQ(keys[i], SettingKey(i));
}

TEST(SettingsFile, SavingToTheFileAndBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(u"Kestrova.ini"_s);
  StationSettings values = DefaultSettings();
  values.wuStationId = u"ISTATION1"_s;
  QString error;
  ASSERT_TRUE(SaveSettingsFile(path, values, &error)) << error.toStdString();
  EXPECT_EQ(LoadSettingsFile(path), values);
}

// The colour windows keep only the 24 colour bits, so a value with higher bits
// comes back from them changed although the user did not touch the colour.
// Like every number, the value is written in decimal.
TEST(SettingsFile, ColourValueIsWrittenBackAsReadUnlessTheColourChanged) {
  struct Case {
    const char* name;
    const char* stored;
    std::function<int(int)> edit;  // from the value loaded to the value saved
    const char* written;
  };
  const Case cases[] = {
      {"high bits, through a colour window", "0x1FF0000", [](int v) { return ColorToValue(ColorFromValue(v)); },
       "33488896"},
      {"high bits, untouched", "33488896", [](int v) { return v; }, "33488896"},
      {"all 32 bits", "-1", [](int v) { return ColorToValue(ColorFromValue(v)); }, "-1"},
      {"colour changed", "0x1FF0000", [](int) { return 255; }, "255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniFile ini = FromBytes(QByteArray("[General]\r\nPressureGraphColor=") + c.stored + "\r\n");
    StationSettings values = LoadSettings(ini);
    values.pressureGraphColor = c.edit(values.pressureGraphColor);
    SaveSettings(values, ini);
    EXPECT_TRUE(ini.Content().startsWith(QByteArray("[General]\r\nPressureGraphColor=") + c.written + "\r\n"))
        << ini.Content().left(60).toStdString();
    // The colour as the graphs see it does not depend on how it was kept.
    EXPECT_EQ(LoadSettings(ini).pressureGraphColor & 0xFFFFFF, values.pressureGraphColor & 0xFFFFFF);
  }
}

TEST(GraphColor, PlatformValueAndQColor) {
  EXPECT_EQ(ColorToValue(QColor(255, 0, 0)), 255);
  EXPECT_EQ(ColorToValue(QColor(0, 0, 255)), 16711680);
  EXPECT_EQ(ColorToValue(QColor(1, 2, 3)), 3 * 65536 + 2 * 256 + 1);
  EXPECT_EQ(ColorToValue(QColor::fromHsv(120, 255, 255)), 0x00FF00);
  EXPECT_EQ(ColorFromValue(255), QColor(255, 0, 0));
  EXPECT_EQ(ColorFromValue(0x12030201), QColor(1, 2, 3));  // the top byte is ignored
  for (int value : {0, 255, 65280, 16711680, 0xFFFFFF, 0x7F3A19}) {
    EXPECT_EQ(ColorToValue(ColorFromValue(value)), value);
  }
}

}  // namespace
}  // namespace kestrova::settings
