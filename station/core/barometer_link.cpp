#include "station/core/barometer_link.h"

#include <QDBusConnection>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <cmath>

#include "barometry/texts.h"
#include "barometry/units.h"
#include "language/language.h"
#include "measurement/measurement_text.h"
#include "platform/log/log.h"
#include "platform/process/detached_command.h"

namespace kestrova::station {
namespace {

using namespace barometry;
using settings::SettingKey;

// The words around the barometer's values (its own words are in barometry/texts.h).
constexpr TextPair kTendencyLabel{"Tendency", "Tendens"};
constexpr TextPair kInThreeHours{"%1 in 3 hours", "%1 in 3 uur"};
constexpr TextPair kForecastLabel{"Forecast (Zambretti %1)", "Verwachting (Zambretti %1)"};
constexpr TextPair kAlarmLabel{"Alarm", "Alarm"};
constexpr TextPair kOutsideTemperature{"reduced with %1 outside", "herleid met %1 buiten"};
constexpr TextPair kForecastNeedsHeight{"Forecast: set the sensor's height (Options > Barometer...) to get one",
                                        "Verwachting: vul de hoogte van de sensor in (Opties > Barometer...) voor een "
                                        "verwachting"};

QString SignedChange(double hpa, PressureUnit unit, const QString& decimalPoint) {
  QString text = FormatPressure(hpa, unit, decimalPoint);
  if (!text.startsWith(u'-') && hpa > 0) text.prepend(u'+');
  return text + u' ' + Symbol(unit);
}

QString WithUnit(double hpa, PressureUnit unit, const QString& decimalPoint) {
  return FormatPressure(hpa, unit, decimalPoint) + u' ' + Symbol(unit);
}

void WriteToLog(const QString& line) { platform::Log(platform::LogPriority::Warning, line); }

bool StartCommand(const QString& commandLine, const QStringList& values, QString* error) {
  const platform::CommandStart started = platform::StartCommandLine(commandLine, values);
  if (!started.started && error) *error = started.error;
  return started.started;
}

std::optional<double> NumberIn(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  return std::nullopt;
}

// A temperature in a message: "21.5", "21.5 " or {"temperature": 21.5}.
std::optional<double> TemperatureIn(const QByteArray& payload) {
  bool ok = false;
  const double plain = QLocale::c().toDouble(QString::fromUtf8(payload).trimmed(), &ok);
  if (ok) return plain;
  const QJsonDocument doc = QJsonDocument::fromJson(payload);
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject object = doc.object();
  for (const char* key : {"temperature", "value"})
    if (const auto number = NumberIn(object.value(QLatin1String(key)))) return number;
  return std::nullopt;
}

}  // namespace

BarometerLink::BarometerLink(settings::SettingsModel& settings, publish::MqttPublisher& mqtt,
                             std::function<QDateTime()> clock, QObject* parent)
    : QObject(parent),
      settings_(settings),
      mqtt_(mqtt),
      clock_(std::move(clock)),
      log_(WriteToLog),
      run_(StartCommand) {
  connect(&settings_, &settings::SettingsModel::changedKey, this, [this](SettingKey key) {
    if (key == SettingKey::BarometerSection) ApplySection();
    // Once the station has taken up the new language.
    if (key == SettingKey::Language) QMetaObject::invokeMethod(this, &BarometerLink::changed, Qt::QueuedConnection);
  });
  connect(&settings_, &settings::SettingsModel::loaded, this, &BarometerLink::ApplySection);
  connect(&mqtt_, &publish::MqttPublisher::subscribedMessage, this,
          [this](const QByteArray& payload) { AddOutdoorMessage(payload, clock_()); });
  ApplySection();
}

BarometerLink::~BarometerLink() = default;

double HeadlinePressure::Value() const { return FromHpa(hpa, unit); }

const BarometerSection& BarometerLink::Section() const { return settings_.Section(kBarometerSectionType); }

void BarometerLink::SetSection(const BarometerSection& section) {
  settings_.SetSection(kBarometerSectionType, section);
}

void BarometerLink::ApplySection() {
  const BarometerSection& s = Section();
  barometer_.SetSettings(ToBarometerSettings(s));
  publish::MqttPublisher::Barometer mqtt;
  mqtt.discovery.pressureName =
      PressureKindName(s.altitudeM == 0 ? PressureKind::Station : s.show, TextLanguage::English);
  mqtt.discovery.pressureUnit = Symbol(s.pressureUnit);
  mqtt.discovery.pressurePrecision = s.pressureUnit == PressureUnit::Hpa ? 1 : Decimals(s.pressureUnit);
  mqtt.discovery.temperatureUnit = Symbol(s.temperatureUnit);
  mqtt.discovery.temperaturePrecision = s.temperatureUnit == TemperatureUnit::Celsius ? 2 : Decimals(s.temperatureUnit);
  if (s.outside.source == TemperatureSource::Outdoor) mqtt.subscribeTopic = s.outdoorTopic;
  mqtt_.SetBarometer(mqtt);
  emit changed();
}

TextLanguage BarometerLink::CurrentTextLanguage() {
  return language::LanguageOf(language::CurrentLanguage()) == language::Language::Dutch ? TextLanguage::Dutch
                                                                                        : TextLanguage::English;
}

void BarometerLink::Replay(const std::vector<measurement::Measurement>& measurements) {
  std::vector<const measurement::Measurement*> usable;
  for (const measurement::Measurement& m : measurements)
    if (std::isfinite(m.pressure) && std::isfinite(m.temperature)) usable.push_back(&m);
  if (usable.empty()) return;
  for (std::size_t i = 0; i + 1 < usable.size(); ++i)
    barometer_.Replay(usable[i]->time, usable[i]->pressure, usable[i]->temperature);
  // The last one also takes up the alarms' state as it stood before the
  // restart, without telling it again: an alarm raised then stays raised.
  const measurement::Measurement& last = *usable.back();
  (void)barometer_.Add(last.time, last.pressure, last.temperature);
}

const BarometerReading& BarometerLink::Add(const measurement::Measurement& m) {
  latest_ = barometer_.Add(m.time, m.pressure, m.temperature);
  latestMeasurement_ = m;
  latestSection_ = Section();
  alarmChanged_ = !latest_->alarms.empty();
  // A measurement again: data that stopped came back.
  if (dataStopped_) {
    dataStopped_ = false;
    alarmChanged_ = true;
    TellDataStopped(false, 0, m.time);
  }
  for (const AlarmEvent& event : latest_->alarms) Tell(event, m.time);
  emit changed();
  return *latest_;
}

bool BarometerLink::AddOutdoorMessage(const QByteArray& payload, const QDateTime& time) {
  const auto value = TemperatureIn(payload);
  if (!value) return false;
  const double celsius = ToCelsius(*value, Section().temperatureUnit);
  if (!std::isfinite(celsius) || celsius < -90 || celsius > 60) return false;
  barometer_.AddOutdoorTemperature(time, celsius);
  return true;
}

QStringList BarometerLink::ActiveAlarms() const {
  QStringList keys;
  for (AlarmKind kind : kAlarmKinds)
    if (barometer_.Alarms().Active(kind)) keys.append(AlarmKindKey(kind));
  if (dataStopped_) keys.append(AlarmKindKey(AlarmKind::DataStopped));
  return keys;
}

HeadlinePressure BarometerLink::Headline(double stationHpa) const {
  const BarometerSection& s = Section();
  HeadlinePressure h;
  h.hpa = h.stationHpa = stationHpa;
  if (s.altitudeM == 0) return h;
  h.chosen = true;
  h.unit = s.pressureUnit;
  if (latest_ && latestMeasurement_ && latestMeasurement_->pressure == stationHpa && latestSection_ == s) {
    h.kind = latest_->shown.kind;
    h.hpa = latest_->shown.hpa;
    return h;
  }
  // Not measured yet (the first reading), or the choice changed since: the
  // outside temperature the barometer knows now, by the settings as they stand.
  const QDateTime at = latestMeasurement_ ? latestMeasurement_->time : clock_();
  const ReducedPressure reduced = Reduce(stationHpa, s.altitudeM, s.show, barometer_.OutsideTemperatureAt(at));
  h.kind = reduced.kind;
  h.hpa = reduced.hpa;
  return h;
}

void BarometerLink::CheckSilence(const QDateTime& now, const QDateTime& lastData) {
  const int minutes = Section().dataStoppedMinutes;
  if (minutes <= 0 || !lastData.isValid()) {
    // Turned off while raised: cleared.
    if (dataStopped_ && minutes <= 0) {
      dataStopped_ = false;
      TellDataStopped(false, 0, now);
    }
    return;
  }
  const double silent = lastData.secsTo(now) / 60.0;
  if (dataStopped_ || silent < minutes) return;
  dataStopped_ = true;
  TellDataStopped(true, silent, now);
}

void BarometerLink::TellDataStopped(bool raised, double silentMinutes, const QDateTime& time) {
  Tell({AlarmKind::DataStopped, raised, silentMinutes, double(Section().dataStoppedMinutes)}, time);
  mqtt_.PublishAlarm(!ActiveAlarms().isEmpty());
  emit changed();
}

// ---- alarms ------------------------------------------------------------------------

void BarometerLink::Tell(const AlarmEvent& event, const QDateTime& time) {
  const BarometerSection& s = Section();
  const TextLanguage language = CurrentTextLanguage();
  const QString point = QLocale::system().decimalPoint();
  log_(QStringLiteral("%1 barometer alarm %2: %3, %4")
           .arg(time.toString(Qt::ISODate), event.raised ? QStringLiteral("raised") : QStringLiteral("cleared"),
                AlarmKindKey(event.kind), AlarmBody(event, PressureUnit::Hpa, TextLanguage::English)));

  platform::Notification n;
  n.summary = AlarmSummary(event, language);
  n.body = AlarmBody(event, s.pressureUnit, language, point);
  n.urgency = event.raised ? platform::Notification::Urgency::Critical : platform::Notification::Urgency::Normal;
  // A cleared alarm takes the place of the notification that raised it.
  n.replacesId = event.raised ? 0 : lastNotificationId_;
  ShowNotification(n);

  if (!s.alarmCommand.trimmed().isEmpty()) {
    QString error;
    if (!run_(s.alarmCommand, AlarmCommandArguments(event, time), &error))
      log_(QStringLiteral("the alarm command could not be started: %1").arg(error));
  }
  emit alarm(event, time);
}

void BarometerLink::SetNotificationBus(const QDBusConnection& bus) {
  desktop_ = std::make_unique<platform::DesktopNotifier>(bus);
}

void BarometerLink::ShowNotification(const platform::Notification& notification) {
  if (notify_) return notify_(notification);
  // The desktop's notification service, where the session has a bus.
  if (!desktop_) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    desktop_ = std::make_unique<platform::DesktopNotifier>(bus);
  }
  QPointer<BarometerLink> self(this);
  desktop_->Show(notification, [self, this](const platform::NotifyResult& result) {
    if (!self) return;
    if (result.delivered)
      lastNotificationId_ = result.id;
    else
      log_(QStringLiteral("the alarm notification was not shown: %1").arg(result.error));
  });
}

// ---- what the views show ---------------------------------------------------------------

QString BarometerLink::PressureText(TextLanguage language, const QString& decimalPoint) const {
  if (!latest_ || !latestMeasurement_) return {};
  const PressureUnit unit = Section().pressureUnit;
  QString text = PressureKindName(latest_->shown.kind, language) + QStringLiteral(": ") +
                 WithUnit(latest_->shown.hpa, unit, decimalPoint);
  if (latest_->shown.kind == PressureKind::SeaLevel && latest_->outsideTemperatureC) {
    const TemperatureUnit t = Section().temperatureUnit;
    text += QStringLiteral(" (") +
            Text(kOutsideTemperature, language)
                .arg(FormatTemperature(*latest_->outsideTemperatureC, t, decimalPoint) + Symbol(t)) +
            u')';
  }
  if (latest_->shown.kind != PressureKind::Station) {
    text += u'\n' + PressureKindName(PressureKind::Station, language) + QStringLiteral(": ") +
            WithUnit(latestMeasurement_->pressure, unit, decimalPoint);
  }
  return text;
}

QString BarometerLink::TendencyText(TextLanguage language, const QString& decimalPoint) const {
  if (!latest_) return Text(kTendencyLabel, language) + QStringLiteral(": ") + NotEnoughDataText(language);
  const Tendency& t = latest_->tendency;
  QString text = Text(kTendencyLabel, language) + QStringLiteral(": ") + barometry::TendencyText(t, language);
  if (t.known) {
    text += QStringLiteral(", ") +
            Text(kInThreeHours, language).arg(SignedChange(t.changeHpa, Section().pressureUnit, decimalPoint)) +
            QStringLiteral(" (WMO %1: %2)").arg(t.characteristic).arg(CharacteristicText(t.characteristic, language));
  }
  return text;
}

QString BarometerLink::ForecastText(TextLanguage language) const {
  if (Section().altitudeM == 0) return Text(kForecastNeedsHeight, language);
  if (!latest_ || !latest_->forecast) return {};
  const char letter = latest_->forecast->letter;
  return Text(kForecastLabel, language).arg(QChar::fromLatin1(letter)) + QStringLiteral(": ") +
         barometry::ForecastText(letter, language);
}

QString BarometerLink::AlarmWords(TextLanguage language) const {
  QStringList active;
  for (AlarmKind kind : kAlarmKinds)
    if (barometer_.Alarms().Active(kind)) active.append(AlarmSummary({kind, true, 0, 0}, language));
  if (dataStopped_) active.append(AlarmSummary({AlarmKind::DataStopped, true, 0, 0}, language));
  return active.join(QStringLiteral(", "));
}

QString BarometerLink::AlarmText(TextLanguage language) const {
  const QString words = AlarmWords(language);
  if (words.isEmpty()) return {};
  return Text(kAlarmLabel, language) + QStringLiteral(": ") + words;
}

QString BarometerLink::Summary(TextLanguage language, const QString& decimalPoint) const {
  QStringList lines;
  for (const QString& line : {PressureText(language, decimalPoint), TendencyText(language, decimalPoint),
                              ForecastText(language), AlarmText(language)})
    if (!line.isEmpty()) lines.append(line);
  return lines.join(u'\n');
}

// ---- what is published ------------------------------------------------------------------

publish::MqttBarometerState BarometerLink::MqttState() const {
  publish::MqttBarometerState state;
  if (!latest_ || !latestMeasurement_) return state;
  const BarometerSection& s = Section();
  const measurement::Measurement& m = *latestMeasurement_;
  // In hPa and °C exactly as without the barometer: the list's decimals.
  const auto pressure = [&](double hpa) {
    return s.pressureUnit == PressureUnit::Hpa ? publish::MqttPressureText(hpa)
                                               : FormatPressure(hpa, s.pressureUnit).toLatin1();
  };
  state.pressureText = pressure(latest_->shown.hpa);
  state.pressureKind = PressureKindKey(latest_->shown.kind);
  state.pressureUnit = UnitKey(s.pressureUnit);
  state.stationPressureText = pressure(m.pressure);
  state.temperatureText = s.temperatureUnit == TemperatureUnit::Celsius
                              ? publish::MqttTemperatureText(m.temperature)
                              : FormatTemperature(m.temperature, s.temperatureUnit).toLatin1();
  state.temperatureUnit = UnitKey(s.temperatureUnit);
  const Tendency& t = latest_->tendency;
  state.tendency = t.known ? TendencyWordKey(t.word) : QString::fromLatin1(kNotEnoughDataKey);
  if (t.known) {
    state.tendencyCode = t.characteristic;
    QString change = FormatPressure(t.changeHpa, s.pressureUnit);
    state.tendencyChangeText = change.toLatin1();
  }
  if (latest_->forecast) {
    state.forecastLetter = QChar::fromLatin1(latest_->forecast->letter);
    state.forecastText = barometry::ForecastText(latest_->forecast->letter, CurrentTextLanguage());
  }
  state.alarms = ActiveAlarms();
  state.alarmChanged = alarmChanged_;
  return state;
}

double BarometerLink::SeaLevelHpa(const measurement::Measurement& m) const {
  const double altitude = Section().altitudeM;
  if (altitude == 0) return m.pressure;
  if (!latest_ || !latestMeasurement_ || latestMeasurement_->time != m.time)
    return AltimeterSetting(m.pressure, altitude);
  return latest_->seaLevel.hpa;
}

}  // namespace kestrova::station
