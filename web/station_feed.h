// What the web server and the exported folder show of the station, handed
// over by the station's core.
//
// The core tells the feed what happens (a measurement, a failed one, an
// upload, the language, the archive behind the station) from its own thread;
// each call builds a new immutable StationState and swaps it in. Readers on
// any thread take the current state with State() and keep it as long as they
// need: a request never holds the station, and the station never waits for
// a request. Every call returns at once (the listeners it calls must too).
//
// Nothing here carries a password, a user name or a host of any setting.
#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "language/language.h"
#include "measurement/measurement.h"
#include "web/history.h"

namespace kestrova::web {

// Which pressure the station shows.
enum class PressureKind { Station, Altimeter, SeaLevel };
// "station", "altimeter", "sea-level".
const char* PressureKindName(PressureKind kind);

// The pressure the station leads with when the user chose one other than the
// station pressure (a height is set): which it is, in the unit chosen.
struct ShownPressure {
  PressureKind kind = PressureKind::Station;
  double value = 0;  // in `unit`
  QString unit;      // "hPa", "inHg", ...
  double hpa = 0;    // the same in hPa

  friend bool operator==(const ShownPressure&, const ShownPressure&) = default;
};

// Whether the sensor delivers. `up`: it answers and the latest values are
// current; `state`: "measuring", "not-answering", "not-found", "no-access"
// (found, but it cannot be opened); `stale`: the latest values are older
// than the station lets values be.
struct SensorStatus {
  bool up = false;
  QString state = QStringLiteral("not-found");
  bool stale = false;

  friend bool operator==(const SensorStatus&, const SensorStatus&) = default;
};

// How the pressure went over the last three hours, as the station judges it.
struct Tendency {
  double change3h = 0;  // hPa
  QString code;         // a short name, such as "rising-quickly"
  QString text;         // in the station's language

  friend bool operator==(const Tendency&, const Tendency&) = default;
};

struct Forecast {
  QString code;
  QString text;

  friend bool operator==(const Forecast&, const Forecast&) = default;
};

struct Alarm {
  bool active = false;
  QString code;
  QString text;

  friend bool operator==(const Alarm&, const Alarm&) = default;
};

struct UploadCount {
  quint64 done = 0;
  quint64 failed = 0;

  friend bool operator==(const UploadCount&, const UploadCount&) = default;
};

// What the station says about itself, apart from the day's list.
struct Snapshot {
  std::optional<measurement::Measurement> latest;
  // The pressure chosen, for the latest measurement; none: the station
  // pressure in hPa leads.
  std::optional<ShownPressure> shown;
  SensorStatus sensor;
  language::Language language = language::Language::English;
  int measurementIntervalSeconds = 0;  // 0 while not known
  // Since the station started: measurements taken, and due measurements not
  // taken (no reading, or no sensor to ask).
  quint64 measurementsTaken = 0;
  quint64 measurementsFailed = 0;
  std::map<QString, UploadCount> uploads;  // by service: "ftp", "wunderground", "mqtt"
  std::optional<qint64> archiveRows;       // unset without an archive
  std::optional<Tendency> tendency;
  std::optional<Forecast> forecast;
  std::optional<Alarm> alarm;
};

// The measurements of one day, with the JSON of each rendered once, when it
// was added.
class DayList {
 public:
  explicit DayList(QDate date = {}) : date_(date) {}
  DayList(QDate date, const std::vector<measurement::Measurement>& measurements);

  const QDate& Date() const { return date_; }
  const std::vector<measurement::Measurement>& Measurements() const { return measurements_; }
  // The measurements as JSON objects separated by commas.
  const std::string& Items() const { return items_; }

  // This day with `m` added.
  std::shared_ptr<const DayList> With(const measurement::Measurement& m) const;

 private:
  QDate date_;
  std::vector<measurement::Measurement> measurements_;
  std::string items_;
};

// One moment of the station, as a request or an export reads it. Immutable.
struct StationState {
  Snapshot snapshot;
  std::shared_ptr<const DayList> day;      // never null
  std::shared_ptr<const History> history;  // never null
  std::string currentJson;                 // /api/current of this state
  std::string eventText;                   // the server-sent event of its latest measurement
};

class StationFeed {
 public:
  StationFeed();

  // The current state; any thread.
  std::shared_ptr<const StationState> State() const;

  // ---- The station's thread ----
  // A new measurement: the latest values, one more in the day's list (a
  // measurement of another date starts a new list) and in the count.
  // `shown`: the pressure chosen for it (none: the station pressure leads).
  void AddMeasurement(const measurement::Measurement& m, std::optional<ShownPressure> shown = std::nullopt);
  // The day's list as the station has it: at start-up, restored from the
  // journal, and at midnight (empty).
  void StartDay(const QDate& date, const std::vector<measurement::Measurement>& measurements);
  void CountFailedMeasurement();
  void CountUpload(const QString& service, bool succeeded);
  void SetArchiveRows(std::optional<qint64> rows);
  void SetLanguage(language::Language language);
  void SetShownPressure(std::optional<ShownPressure> shown);
  void SetSensor(const SensorStatus& sensor);
  void SetMeasurementInterval(int seconds);
  void SetTendency(std::optional<Tendency> tendency);
  void SetForecast(std::optional<Forecast> forecast);
  void SetAlarm(std::optional<Alarm> alarm);
  // The archive behind the station; null: none.
  void SetHistory(std::shared_ptr<const History> history);

  // Listeners hear of every new state on the thread that made it, after it
  // was swapped in. They must return at once.
  enum class Change { Measurement, Other };
  using Listener = std::function<void(const std::shared_ptr<const StationState>&, Change)>;
  int Listen(Listener listener);
  // After this returns the listener is not called any more.
  void Unlisten(int id);

 private:
  void Update(const std::function<void(StationState&)>& change, Change kind);

  // Serialises the changes and their notifications.
  std::mutex writeMutex_;
  mutable std::mutex stateMutex_;
  std::shared_ptr<const StationState> state_;
  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
};

}  // namespace kestrova::web
