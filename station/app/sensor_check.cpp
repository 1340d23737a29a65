#include "station/app/sensor_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <algorithm>
#include <cstdio>

#include "platform/files/checked_file.h"
#include "platform/folders/folders.h"
#include "platform/format/number_format.h"
#include "platform/hid/hid_platforms.h"
#include "settings/ini_file.h"
#include "settings/settings_table.h"

namespace kestrova::station {
namespace {

using language::Language;
using language::TextId;

// The name the project's rule is installed under.
constexpr QLatin1StringView kRuleName("69-kestrova-sensor.rules");
// No rules file comes near this.
constexpr qint64 kLargestRules = 1024 * 1024;
// The rules file after which access for the user at the screen is given out.
constexpr QLatin1StringView kSeatLateRules("73-seat-late.rules");

// A rules file that switches off the file of the same name in a weaker
// folder: a link to /dev/null, or empty.
bool Masks(const QFileInfo& file) {
  if (file.isSymLink()) return file.symLinkTarget() == QLatin1String("/dev/null");
  return file.size() == 0;
}

// True when a line of the rules (comments left out) names both IDs.
// The file is read as udev reads it (a link is followed: that is how a rule
// is put in place), but only a regular file of a rule file's size: a FIFO
// or a device is not opened.
bool NamesTheSensor(const QString& path) {
  const std::optional<QByteArray> bytes = platform::ReadCheckedFile(path, platform::Links::Followed, kLargestRules);
  if (!bytes) return false;
  const QString vendor = QStringLiteral("%1").arg(sensor::kSensorVendorId, 4, 16, QLatin1Char('0'));
  const QString product = QStringLiteral("%1").arg(sensor::kSensorProductId, 4, 16, QLatin1Char('0'));
  for (const QByteArray& bytesOfLine : bytes->split('\n')) {
    const QString line = QString::fromUtf8(bytesOfLine).trimmed().toLower();
    if (line.startsWith(u'#')) continue;
    if (line.contains(vendor) && line.contains(product)) return true;
  }
  return false;
}

QString Hex4(std::uint16_t value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

QString Number(double value, bool sign = false) {
  const QString text = platform::FormatFixed(value, 15, 2, QLocale::system().decimalPoint());
  return sign && !text.startsWith(u'-') ? u'+' + text : text;
}

QString Known(const std::string& text, Language l) {
  return text.empty() ? language::Text(TextId::TForm1_CheckSensorUnknown, l) : QString::fromStdString(text);
}

QString Quoted(const std::string& text, Language l) {
  return text.empty() ? language::Text(TextId::TForm1_CheckSensorUnknown, l)
                      : u'"' + QString::fromStdString(text) + u'"';
}

QString Interface(int number, Language l) {
  return number < 0 ? language::Text(TextId::TForm1_CheckSensorUnknown, l) : QString::number(number);
}

QString Node(const std::string& path) { return QString::fromStdString(path); }

// Why a device with one of the sensor's IDs is not the sensor.
QString NotTheSensor(const sensor::HidListed& d, Language l) {
  const bool vendor = d.attributes.vendorId == sensor::kSensorVendorId;
  const bool product = d.attributes.productId == sensor::kSensorProductId;
  if (vendor && product) {
    return language::Text(TextId::TForm1_CheckSensorOtherInterface, l).arg(Hex4(d.usagePage));
  }
  return language::Text(vendor ? TextId::TForm1_CheckSensorOtherProduct : TextId::TForm1_CheckSensorOtherVendor, l);
}

// One reading as the station takes it, the sensor's offsets added.
void Read(sensor::HidDevice& device, const sensor::WaitFunction& wait, SensorCheck& check) {
  sensor::SensorSession session(sensor::StationProfile(), wait);
  sensor::ExchangeStatus status = session.ReadCoefficients(device);
  if (status == sensor::ExchangeStatus::Ok) status = session.ReadOffsets(device);
  if (status == sensor::ExchangeStatus::Ok) {
    if (const auto values = session.ReadCompensated(device, sensor::kStationOversampling)) {
      check.offsets = session.Offsets();
      check.values = {values->PressureHpa() + check.offsets.pressure,
                      values->TemperatureC() + check.offsets.temperature};
      check.reading = SensorCheck::Reading::Taken;
      return;
    }
  }
  switch (status) {
    case sensor::ExchangeStatus::NotSent: check.reading = SensorCheck::Reading::KeptBusy; break;
    case sensor::ExchangeStatus::DeviceGone: check.reading = SensorCheck::Reading::Gone; break;
    default: check.reading = SensorCheck::Reading::NoAnswer; break;
  }
}

// What the listing did not know of a device that had to be opened to be
// asked (a simulated one).
void AskStrings(sensor::HidPlatform& platform, sensor::HidDevice& device, sensor::HidListed& listed) {
  if (listed.known) return;
  if (const auto a = platform.Attributes(device)) listed.attributes = *a;
  listed.manufacturer = platform.String(device, sensor::HidString::Manufacturer).value_or("");
  listed.product = platform.String(device, sensor::HidString::Product).value_or("");
  listed.serialNumber = platform.String(device, sensor::HidString::SerialNumber).value_or("");
}

}  // namespace

QStringList UdevRuleFolders() {
  return {QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/run/udev/rules.d"),
          QStringLiteral("/usr/lib/udev/rules.d"), QStringLiteral("/lib/udev/rules.d")};
}

UdevRule FindUdevRule(const QStringList& folders) {
  // udev reads each file name once, from the first folder that has it, and
  // all of them in the order of their names.
  QMap<QString, QFileInfo> files;
  for (const QString& folder : folders) {
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.rules")}, QDir::Files | QDir::System)) {
      if (!files.contains(file.fileName())) files.insert(file.fileName(), file);
    }
  }
  UdevRule rule;
  rule.folders = folders;
  for (auto it = files.cbegin(); it != files.cend(); ++it) {
    if (Masks(it.value())) {
      if (it.key() == kRuleName) rule.switchedOff = it.value().filePath();
      continue;
    }
    if (!NamesTheSensor(it.value().filePath())) continue;
    rule.file = it.value().filePath();
    rule.tooLate = it.key() > kSeatLateRules;
    break;
  }
  return rule;
}

SensorCheck CheckSensor(const SensorCheckSeams& seams) {
  SensorCheck check;
  check.rule = FindUdevRule(seams.ruleFolders);
  sensor::HidPlatform* platform = seams.hid.platform;
  if (!platform) return check;
  for (sensor::FoundSensor& found : sensor::FindSensors(seams.hid, false)) {
    check.sensors.push_back({std::move(found.listed), found.opens, std::nullopt});
  }
  // What looks like the sensor in the listing and is not.
  if (const auto listed = platform->ListDevices()) {
    for (const sensor::HidListed& d : *listed) {
      if (!d.known) continue;
      if (d.attributes.vendorId != sensor::kSensorVendorId && d.attributes.productId != sensor::kSensorProductId)
        continue;
      const bool isSensor = std::any_of(check.sensors.begin(), check.sensors.end(),
                                        [&d](const SensorCheck::Sensor& s) { return s.listed.path == d.path; });
      if (!isSensor) check.others.push_back({d});
    }
  }
  for (SensorCheck::Sensor& s : check.sensors) {
    if (!s.opens) continue;
    const std::unique_ptr<sensor::HidDevice> device = platform->Open(s.listed.path);
    if (!device) {
      s.opens = false;  // gone, or shut, since the search
      continue;
    }
    AskStrings(*platform, *device, s.listed);
    if (sensor::ExchangeLock* lock = device->Lock()) {
      const bool taken = lock->TryTake();
      if (taken) lock->Release();
      s.lockHeld = !taken;
    }
    // The station reads the first sensor that opens; so does the check.
    if (check.readFrom.isEmpty()) {
      check.readFrom = Node(s.listed.path);
      Read(*device, seams.wait, check);
    }
  }
  return check;
}

QString SensorCheckText(const SensorCheck& check, Language l) {
  const auto text = [l](TextId id) { return language::Text(id, l); };
  QString out = text(TextId::TForm1_CheckSensorSensors).arg(check.sensors.size()) + u'\n';
  for (const SensorCheck::Sensor& s : check.sensors) {
    const sensor::HidListed& d = s.listed;
    out += QStringLiteral("  ") +
           text(TextId::TForm1_CheckSensorDevice)
               .arg(Node(d.path), Quoted(d.product, l), Quoted(d.manufacturer, l), Hex4(d.attributes.vendorId),
                    Hex4(d.attributes.productId), Hex4(d.attributes.versionNumber), Known(d.serialNumber, l),
                    Interface(d.interfaceNumber, l)) +
           u'\n';
    out += QStringLiteral("    ") +
           text(s.opens ? TextId::TForm1_CheckSensorMayOpen : TextId::TForm1_CheckSensorMayNotOpen) + u'\n';
    if (s.lockHeld) {
      out += QStringLiteral("    ") +
             text(*s.lockHeld ? TextId::TForm1_CheckSensorLockHeld : TextId::TForm1_CheckSensorLockFree) + u'\n';
    }
  }
  if (!check.others.empty()) {
    out += text(TextId::TForm1_CheckSensorOthers) + u'\n';
    for (const SensorCheck::Other& o : check.others) {
      const sensor::HidListed& d = o.listed;
      out += QStringLiteral("  ") +
             text(TextId::TForm1_CheckSensorOther)
                 .arg(Node(d.path), Hex4(d.attributes.vendorId), Hex4(d.attributes.productId),
                      Interface(d.interfaceNumber, l), NotTheSensor(d, l)) +
             u'\n';
    }
  }
  if (!check.rule.file.isEmpty()) {
    out += text(check.rule.tooLate ? TextId::TForm1_CheckSensorRuleTooLate : TextId::TForm1_CheckSensorRuleInstalled)
               .arg(check.rule.file) +
           u'\n';
  } else if (!check.rule.switchedOff.isEmpty()) {
    out += text(TextId::TForm1_CheckSensorRuleSwitchedOff).arg(check.rule.switchedOff) + u'\n';
  } else {
    out += text(TextId::TForm1_CheckSensorRuleMissing).arg(check.rule.folders.join(QStringLiteral(", "))) + u'\n';
  }
  switch (check.reading) {
    case SensorCheck::Reading::NotTaken: break;
    case SensorCheck::Reading::Taken:
      out += text(TextId::TForm1_CheckSensorReading)
                 .arg(check.readFrom, Number(check.values.pressure), Number(check.values.temperature),
                      Number(check.offsets.pressure, true), Number(check.offsets.temperature, true)) +
             u'\n';
      break;
    case SensorCheck::Reading::NoAnswer:
      out += text(TextId::TForm1_CheckSensorNoneGiven).arg(check.readFrom) + u'\n';
      break;
    case SensorCheck::Reading::KeptBusy:
      out += text(TextId::TForm1_CheckSensorKeptBusy).arg(check.readFrom) + u'\n';
      break;
    case SensorCheck::Reading::Gone: out += text(TextId::TForm1_CheckSensorGone).arg(check.readFrom) + u'\n'; break;
  }
  out += u'\n';
  // The one sentence that says what to do.
  if (check.reading == SensorCheck::Reading::Taken) {
    out += text(TextId::TForm1_CheckSensorWorks).arg(check.readFrom);
  } else if (check.sensors.empty()) {
    out += text(TextId::TForm1_CheckSensorNotPlugged);
  } else if (check.readFrom.isEmpty()) {
    const bool ruleApplies = !check.rule.file.isEmpty() && !check.rule.tooLate;
    out += text(ruleApplies ? TextId::TForm1_CheckSensorReplug : TextId::TForm1_CheckSensorNoRule)
               .arg(Node(check.sensors.front().listed.path));
  } else if (check.reading == SensorCheck::Reading::KeptBusy) {
    out += text(TextId::TForm1_CheckSensorBusy).arg(check.readFrom);
  } else {
    out += text(TextId::TForm1_CheckSensorNoReading).arg(check.readFrom);
  }
  return out + u'\n';
}

int SensorCheckExitStatus(const SensorCheck& check) {
  if (check.reading == SensorCheck::Reading::Taken) return 0;
  if (check.sensors.empty()) return kCheckSensorNoSensor;
  if (check.readFrom.isEmpty()) return kCheckSensorNoAccess;
  return kCheckSensorNoReading;
}

int RunSensorCheck(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The station's language: its settings file's, English without one.
  settings::IniFile ini(platform::SettingsFolder() + QString::fromUtf16(settings::kSettingsFileName));
  ini.Load();
  const Language l = language::LanguageOf(ini.Value(u"General", u"Language").value_or(QString()));
  SensorCheckSeams seams;
  seams.hid.platform = &platform::SystemHidPlatform();
  const SensorCheck check = CheckSensor(seams);
  std::fputs(qUtf8Printable(SensorCheckText(check, l)), stdout);
  return SensorCheckExitStatus(check);
}

}  // namespace kestrova::station
