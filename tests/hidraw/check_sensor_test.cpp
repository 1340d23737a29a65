// kestrova --check-sensor on the real device path: what it finds and says
// for each machine a user may have (nothing, the sensor, decoys and two
// sensors, a silent sensor, one another program keeps busy), where it
// finds the udev rule, and the program itself, in both languages and as an
// ordinary user the node shuts out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <functional>

#include "platform/format/number_format.h"
#include "platform/hid/hid_platforms.h"
#include "sensor/compensation.h"
#include "station/app/sensor_check.h"
#include "tests/hidraw/mock_sensor_bed.h"
#include "tests/hidraw/ordinary_program.h"

namespace kestrova::testing {
namespace {

using Interface = MockUsbDevice::Interface;
using station::SensorCheck;
using Reading = SensorCheck::Reading;
using language::Language;

MockUsbDevice Device(std::uint16_t productId, std::vector<Interface> interfaces, std::string serial) {
  MockUsbDevice d;
  d.productId = productId;
  d.interfaces = std::move(interfaces);
  d.serial = std::move(serial);
  d.model.values = {21.5, 1002.7};
  d.offsets = {0x08, 0xFC};  // +0.5 hPa, -0.25 °C
  return d;
}

// The reading the check shows for `d`: the station's, offsets added.
std::pair<QString, QString> Shown(const MockUsbDevice& d) {
  const auto& c = d.model.coefficients;
  const std::uint16_t ut = sim::RawTemperatureFor(c, d.model.values.temperatureC);
  const std::uint32_t up = sim::RawPressureFor(c, ut, d.model.values.pressureHpa, sensor::kStationOversampling);
  const auto v = *sensor::CompensateReading(c, ut, up, sensor::kStationOversampling);
  return {platform::FormatFixed(v.PressureHpa() + 0.5, 15, 2), platform::FormatFixed(v.TemperatureC() - 0.25, 15, 2)};
}

class CheckSensor : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MockSensorBed::Preloaded()) << "run under umockdev-wrapper"; }

  SensorCheck Check() {
    station::SensorCheckSeams seams;
    seams.hid.platform = hidraw_.get();
    seams.ruleFolders = {QString::fromStdString(rules_.Path())};
    return station::CheckSensor(seams);
  }

  TempDir rules_;
  std::unique_ptr<sensor::HidPlatform> hidraw_ = platform::MakeHidrawPlatform();
};

// Each machine: what the check finds, the lines it says and the sentence
// and status it ends with.
TEST_F(CheckSensor, EachMachineAndWhatToDo) {
  const MockUsbDevice sensor = Device(0x7405, {Interface::Sensor}, "ONE");
  const QString reading =
      QStringLiteral("Reading of /dev/hidraw%1: %2 hPa, %3 °C (offsets +0.50 hPa and -0.25 °C included)");
  std::unique_ptr<sensor::HidDevice> holder;
  const struct Case {
    const char* name;
    std::function<void(MockSensorBed&)> plug;
    Reading reading;
    int status;
    std::vector<QString> lines;  // said, in this order
  } cases[] = {
      {"nothing plugged in",
       [](MockSensorBed&) {},
       Reading::NotTaken,
       1,
       {"Sensors plugged in (vendor 0C45, product 7405): 0",
        "The udev rule is not installed (looked in " + QString::fromStdString(rules_.Path()) + ")",
        "No sensor is plugged in. Plug it in, or try another USB port or cable; Kestrova finds it by itself."}},
      {"the sensor",
       [&](MockSensorBed& bed) { bed.Plug(sensor); },
       Reading::Taken,
       0,
       {"Sensors plugged in (vendor 0C45, product 7405): 1",
        "  /dev/hidraw0: \"USB Barometer (made up)\" by \"Kestrova Test\", vendor 0C45, product 7405, version 0100, "
        "serial ONE, interface 0",
        "    this user may open it", "    no other program holds its exchange lock",
        reading.arg(0).arg(Shown(sensor).first, Shown(sensor).second),
        "The sensor /dev/hidraw0 works: Kestrova and programs using Vintaro can read it."}},
      {"a camera of the vendor, a sensor behind a keyboard interface, a second sensor",
       [&](MockSensorBed& bed) {
         bed.Plug(Device(0x6300, {Interface::Keyboard}, "CAM"));
         bed.Plug(Device(0x7405, {Interface::Keyboard, Interface::Sensor}, "TWO"));
         bed.Plug(sensor);
       },
       Reading::Taken,
       0,
       {"Sensors plugged in (vendor 0C45, product 7405): 2",
        "  /dev/hidraw2: \"USB Barometer (made up)\" by \"Kestrova Test\", vendor 0C45, product 7405, version 0100, "
        "serial TWO, interface 1",
        "  /dev/hidraw3: \"USB Barometer (made up)\" by \"Kestrova Test\", vendor 0C45, product 7405, version 0100, "
        "serial ONE, interface 0",
        "Also seen, not the sensor:",
        "  /dev/hidraw0: vendor 0C45, product 6300, interface 0: another product of the sensor's vendor",
        "  /dev/hidraw1: vendor 0C45, product 7405, interface 0: an interface of the device that the sensor does "
        "not measure on (usage page 0001)",
        reading.arg(2).arg(Shown(sensor).first, Shown(sensor).second),
        "The sensor /dev/hidraw2 works: Kestrova and programs using Vintaro can read it."}},
      {"a sensor that does not answer",
       [&](MockSensorBed& bed) { bed.Silence(bed.Plug(sensor)); },
       Reading::NoAnswer,
       4,
       {"    this user may open it", "Reading of /dev/hidraw0: the sensor gave none",
        "The sensor /dev/hidraw0 opens, but it gives no reading. Plug it in again; if it still gives none, it may "
        "be broken."}},
      {"another program keeps the sensor busy",
       [&](MockSensorBed& bed) {
         holder = hidraw_->Open(bed.Node(bed.Plug(sensor)));
         ASSERT_NE(holder, nullptr);
         ASSERT_TRUE(holder->Lock() && holder->Lock()->TryTake());
       },
       Reading::KeptBusy,
       4,
       {"    another program holds its exchange lock right now",
        "Reading of /dev/hidraw0: another program kept the sensor busy for over a second",
        "The sensor /dev/hidraw0 opens, but another program keeps it busy. Close that program (a second station, a "
        "program using Vintaro) and try again."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MockSensorBed bed;
    c.plug(bed);
    const SensorCheck check = Check();
    holder.reset();
    EXPECT_EQ(check.reading, c.reading);
    EXPECT_EQ(station::SensorCheckExitStatus(check), c.status);
    const QString text = station::SensorCheckText(check, Language::English);
    qsizetype at = 0;
    for (const QString& line : c.lines) {
      const qsizetype found = text.indexOf(line + u'\n', at);
      EXPECT_GE(found, at) << "not said (in its place): " << line.toStdString() << "\n" << text.toStdString();
      if (found >= 0) at = found + line.size();
    }
    EXPECT_TRUE(text.endsWith(c.lines.back() + u'\n')) << "the sentence comes last";
  }
}

// Where udev would find the rule: the first folder wins a name, a file there
// that is empty or a link to /dev/null switches the rule off, and a rule
// read after 73-seat-late.rules comes too late.
TEST(UdevRule, FoundAsUdevReadsTheFolders) {
  const QByteArray rule =
      "KERNEL==\"hidraw*\", ATTRS{idVendor}==\"0c45\", ATTRS{idProduct}==\"7405\", TAG+=\"uaccess\"\n";
  const struct Case {
    const char* name;
    std::vector<std::tuple<int, const char*, QByteArray>> files;  // folder, name, content ("->" a link)
    const char* file;                                             // folder/name found, or ""
    const char* switchedOff;
    bool tooLate;
  } cases[] = {
      {"none", {}, "", "", false},
      {"installed with the program", {{3, "69-kestrova-sensor.rules", rule}}, "3/69-kestrova-sensor.rules", "", false},
      {"copied to /etc as the README says",
       {{0, "69-kestrova-sensor.rules", rule}, {3, "69-kestrova-sensor.rules", rule}},
       "0/69-kestrova-sensor.rules",
       "",
       false},
      {"switched off by a link to /dev/null",
       {{0, "69-kestrova-sensor.rules", "->/dev/null"}, {2, "69-kestrova-sensor.rules", rule}},
       "",
       "0/69-kestrova-sensor.rules",
       false},
      {"switched off by an empty file",
       {{1, "69-kestrova-sensor.rules", ""}, {2, "69-kestrova-sensor.rules", rule}},
       "",
       "1/69-kestrova-sensor.rules",
       false},
      {"a rule of the user's own, in capitals",
       {{0, "50-barometer.rules", QByteArray(rule).toUpper()}},
       "0/50-barometer.rules",
       "",
       false},
      {"a rule only in a comment", {{0, "50-barometer.rules", "# " + rule}}, "", "", false},
      {"read after the seat's rules", {{0, "99-barometer.rules", rule}}, "0/99-barometer.rules", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir top;
    QStringList folders;
    for (int i = 0; i < 4; ++i) {
      folders << QString::fromStdString(top.File(std::to_string(i)));
      QDir().mkpath(folders.back());
    }
    for (const auto& [folder, name, content] : c.files) {
      const QString path = folders[folder] + '/' + name;
      if (content.startsWith("->")) {
        ASSERT_TRUE(QFile::link(QString::fromUtf8(content.mid(2)), path));
      } else {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
      }
    }
    const auto where = [&](const char* relative) {
      return *relative ? QString::fromStdString(top.File(relative)) : QString();
    };
    const station::UdevRule found = station::FindUdevRule(folders);
    EXPECT_EQ(found.file, where(c.file));
    EXPECT_EQ(found.switchedOff, where(c.switchedOff));
    EXPECT_EQ(found.tooLate, c.tooLate);
  }
}

// The program: without a display, in the language of the station's
// settings; run as a user the node shuts out, it says so and what to do.
TEST_F(CheckSensor, TheProgramInBothLanguagesAndAsAUserShutOut) {
  MockSensorBed bed_;
  const int sensor = bed_.Plug(Device(0x7405, {Interface::Sensor}, "ONE"));
  TempDir home;
  ::chmod(home.Path().c_str(), 0755);
  QDir().mkpath(QString::fromStdString(home.File("Kestrova")));
  const std::map<std::string, std::string> env{
      {"XDG_CONFIG_HOME", home.Path()}, {"HOME", home.Path()},    {"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""},
      {"WAYLAND_DISPLAY", ""},          {"KESTROVA_SIM_DIR", ""}, {"LANG", "C.UTF-8"}};
  const ProcessResult english = RunProcess({KESTROVA_BINARY, "--check-sensor"}, env);
  EXPECT_EQ(english.exitCode, 0) << english.out << english.err;
  EXPECT_TRUE(
      english.out.ends_with("\nThe sensor /dev/hidraw0 works: Kestrova and programs using Vintaro can read it.\n"))
      << english.out;

  QFile ini(QString::fromStdString(home.File("Kestrova/Kestrova.ini")));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[General]\r\nLanguage=Nederlands\r\n");
  ini.close();
  const ProcessResult dutch = RunProcess({KESTROVA_BINARY, "--check-sensor"}, env);
  EXPECT_EQ(dutch.exitCode, 0) << dutch.err;
  EXPECT_TRUE(dutch.out.starts_with("Aangesloten sensoren (vendor 0C45, product 7405): 1\n")) << dutch.out;
  EXPECT_TRUE(dutch.out.ends_with(
      "\nDe sensor /dev/hidraw0 werkt: Kestrova en programma's die Vintaro gebruiken kunnen hem lezen.\n"))
      << dutch.out;

  bed_.OpenToOthers();
  ASSERT_TRUE(GiveToOrdinaryUser(home.Path().c_str()));
  ASSERT_TRUE(GiveToOrdinaryUser(home.File("Kestrova").c_str()));
  ASSERT_TRUE(GiveToOrdinaryUser(home.File("Kestrova/Kestrova.ini").c_str()));
  const ProgramCopies copies({KESTROVA_BINARY});
  const auto shut = RunAsOrdinaryUser({copies.Path("kestrova"), "--check-sensor"}, env);
  if (!shut) GTEST_SKIP() << "no ordinary user to run the check as";
  EXPECT_EQ(shut->exitCode, 3) << shut->out << shut->err;
  EXPECT_NE(shut->out.find("    deze gebruiker mag hem niet openen\n"), std::string::npos) << shut->out;
  // The sentence names the fix: the rule, or plugging in again when the
  // machine has the rule.
  EXPECT_NE(shut->out.find("\nDe sensor " + bed_.Node(sensor) + " is aangesloten"), std::string::npos) << shut->out;
  EXPECT_TRUE(shut->out.ends_with("sluit de sensor opnieuw aan.\n") ||
              shut->out.find("Sluit de sensor opnieuw aan, zodat de regel geldt") != std::string::npos)
      << shut->out;
}

}  // namespace
}  // namespace kestrova::testing

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
