// Start-up with and without a usable sensor, and with a data folder that
// cannot be made.
#include "tests/station_window/station_fixture.h"

namespace kestrova::testing {
namespace {

using platform::MessageIcon;
using platform::RecordingDialogs;

struct StartCase {
  const char* name;
  bool plugged;
  bool openable;
  const char* general;  // more keys of [General] in Kestrova.ini
  const char* message;  // the warning, or nullptr for none
  const char* caption;
  bool measures;  // timer armed and ticks measure
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class Startup : public StationWindowTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(Startup, WarnsOnlyWithoutASensorAndMeasuresOnlyAnOpenSensor) {
  const StartCase& c = GetParam();
  WriteSettings(QuickSettings(c.general));
  if (c.plugged) AddSensor();
  if (!c.openable) hid_.opensBeforeRefusing = 2;
  Start();

  const QList<RecordingDialogs::Call> calls = dialogs_.Calls();
  if (c.message == nullptr) {
    EXPECT_TRUE(calls.isEmpty()) << calls.value(0).text.toStdString();
  } else {
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].kind, RecordingDialogs::Kind::MessageBox);
    EXPECT_EQ(calls[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(calls[0].caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(calls[0].icon, MessageIcon::Warning);
    EXPECT_EQ(calls[0].owner, &Form1());
  }
  EXPECT_EQ(!Core().SensorFound(), !c.plugged);
  EXPECT_EQ(Core().SensorOpen(), c.plugged && c.openable);
  EXPECT_EQ(ticks_.Armed(), c.measures);

  // Due seconds: rows and points only from an open sensor; no new message.
  TickAt(At(6, 9, 5, 0));
  TickAt(At(6, 9, 5, 5));
  EXPECT_EQ(DataRows(), c.measures ? 2 : 0);
  EXPECT_EQ(Core().PressureGraph().Count(), c.measures ? 2 : 0);
  EXPECT_EQ(Core().TemperatureGraph().Count(), c.measures ? 2 : 0);
  EXPECT_EQ(dialogs_.Calls().size(), calls.size());
}

const StartCase kStartCases[] = {
    {"SensorPresent", true, true, "", nullptr, nullptr, true},
    {"NoSensorEnglish", false, true, "", "Pressure sensor not found!", "No sensor", false},
    {"NoSensorDutch", false, true, "Language=Nederlands\r\n", "Druksensor niet gevonden!", "Geen sensor", false},
    {"SensorNotOpenable", true, false, "", nullptr, nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Station, Startup, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

using UnusableDataFolder = StationWindowTest;

// A regular file where the data folder should be: every daily file fails,
// silently, and the station goes on measuring and closes normally.
TEST_F(UnusableDataFolder, NothingIsWrittenNothingIsSaidMeasuringGoesOn) {
  PutFileAt(Home() + "/Documents/Kestrova");
  WriteSettings(QuickSettings());
  AddSensor();
  now_ = At(5, 23, 59, 50);
  Start();
  EXPECT_EQ(Core().DataFolder(), DocumentsFolder());

  TickAt(At(5, 23, 59, 55));
  ASSERT_EQ(DataRows(), 1);
  // Midnight: the day's pictures and list cannot be written; the day still
  // changes and the new day's first measurement is row 1.
  TickAt(At(6, 0, 0, 0));
  EXPECT_EQ(DataRows(), 1);
  EXPECT_EQ(Core().List().Row(0)[station::kColumnNr], "1");
  EXPECT_EQ(measurement::MakeDayText(Core().Day()), "6-3-2013");
  EXPECT_TRUE(ticks_.Armed());
  TickAt(At(6, 0, 0, 5));
  EXPECT_EQ(DataRows(), 2);

  Form1().SaveList1Click();
  EXPECT_TRUE(Form1().close());
  EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.LastCall().text.toStdString();
  EXPECT_EQ(QDir(Home() + "/Documents").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Kestrova"});
  EXPECT_TRUE(QFileInfo(Home() + "/Documents/Kestrova").isFile());
  // The settings have their own folder and were written.
  EXPECT_TRUE(QFileInfo::exists(SettingsFile()));
}

}  // namespace
}  // namespace kestrova::testing
